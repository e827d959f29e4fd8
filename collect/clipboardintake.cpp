/*
 * Turns clipboard content into local file paths and hands those that pass the extension filter to
 * a callback. intakeClipboardFiles gets the paths from clipboardFileList and asks
 * extensionAccepted about each.
 */
#include "collect/clipboardintake.h"

#include "picture/pictureformats.h"
#include "platform/usererror.h"

#include <QMimeData>
#include <QUrl>

namespace {

QStringList localFiles(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        // Web addresses and URLs without a path are dropped silently.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

QStringList clipboardFileList(const QMimeData &data)
{
    // Once there are URLs, GNOME's format is not consulted, even if none of them is local.
    if (data.hasUrls())
        return localFiles(data.urls());

    // GNOME's own format: "copy" or "cut", then one URL a line.
    const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    if (!data.hasFormat(gnome))
        return {};
    QStringList lines = QString::fromUtf8(data.data(gnome)).split(QLatin1Char('\n'));
    if (!lines.isEmpty())
        lines.removeFirst();
    QList<QUrl> urls;
    for (const QString &line : std::as_const(lines)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            urls << QUrl(trimmed, QUrl::StrictMode);
    }
    return localFiles(urls);
}

bool extensionAccepted(const QString &extensionsText, const QString &lowerCasePath)
{
    const QString extension = extensionOf(lowerCasePath);
    // A substring test, so ".jp" passes when the text holds ".jpg".
    return !extension.isEmpty() && extensionsText.contains(extension, Qt::CaseSensitive);
}

void intakeClipboardFiles(const QMimeData *data, const QString &extensionsText,
    const std::function<void(const QString &path)> &append)
{
    if (!data)
        throw UserError(QStringLiteral("Cannot open clipboard"));
    const QStringList paths = clipboardFileList(*data);
    for (const QString &path : paths) {
        if (extensionAccepted(extensionsText, path.toLower()))
            append(path);
    }
}
