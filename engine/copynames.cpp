#include "engine/copynames.h"

#include "picture/pictureformats.h"

#include <QFileInfo>
#include <QSet>

namespace {

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// name with "-number" before its extension, as the sheets of a series are named.
QString numbered(const QString &name, int number)
{
    const QString extension = extensionOf(name);
    return name.left(name.size() - extension.size()) + QStringLiteral("-%1").arg(number)
        + extension;
}

} // namespace

QString copyFileName(const QString &source)
{
    const QString name = QFileInfo(source).fileName();
    // A clip's copy is the clip itself, so it keeps its extension as a JPEG does.
    const std::optional<PictureFamily> family = familyForPath(source);
    if (family == PictureFamily::Jpeg || family == PictureFamily::Video)
        return name;
    const QString extension = extensionOf(name);
    return name.left(name.size() - extension.size()) + QStringLiteral(".jpg");
}

CopyNames::CopyNames(const QStringList &sources)
{
    QSet<QString> taken; // case-folded
    m_names.reserve(sources.size());
    for (const QString &source : sources) {
        if (source.isEmpty())
            continue;
        const QString key = absolute(source);
        if (m_names.contains(key))
            continue;
        const QString wanted = copyFileName(source);
        QString name = wanted;
        for (int number = 2; taken.contains(name.toCaseFolded()); ++number)
            name = numbered(wanted, number);
        taken.insert(name.toCaseFolded());
        m_names.insert(key, name);
    }
}

QString CopyNames::nameOf(const QString &source) const
{
    return m_names.value(absolute(source), copyFileName(source));
}
