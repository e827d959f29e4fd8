/*
 * Turns the format table into the text that picture file dialogs take. The rows are first
 * collected newest first, then written either as one mask or as label and pattern pairs joined by
 * bars; a last step rewrites such pairs as Qt name filters.
 */
#include "picture/picturefilters.h"

namespace {

QList<const PictureFormat *> rowsOf(std::optional<PictureFamily> family)
{
    QList<const PictureFormat *> rows;
    const auto &formats = registeredPictureFormats();
    // The pointers stay valid after the return because the table is a static constant list.
    for (auto row = formats.crbegin(); row != formats.crend(); ++row) {
        if (!row->extension.isEmpty() && (!family || row->family == *family))
            rows.append(&*row);
    }
    return rows;
}

QString maskOf(const QList<const PictureFormat *> &rows)
{
    QStringList patterns;
    for (const PictureFormat *row : rows)
        patterns.append(QStringLiteral("*.") + row->extension);
    return patterns.join(QLatin1Char(';'));
}

} // namespace

QString registeredPictureMask()
{
    return maskOf(rowsOf(std::nullopt));
}

QString registeredPictureFilter(std::optional<PictureFamily> family)
{
    const QList<const PictureFormat *> rows = rowsOf(family);
    QStringList items;
    for (const PictureFormat *row : rows)
        items.append(QStringLiteral("%1 (*.%2)|*.%2").arg(row->description, row->extension));
    // An "All" entry over a single row would only repeat that row.
    if (rows.size() == 1)
        return items.first();
    if (rows.isEmpty())
        return {};
    const QString mask = maskOf(rows);
    return QStringLiteral("All (%1)|%1|").arg(mask) + items.join(QLatin1Char('|'));
}

QStringList dialogNameFilters(const QString &filter)
{
    QStringList result;
    if (filter.isEmpty())
        return result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Labels stand at even positions, each with its patterns right after it; a last label without
    // patterns still gives an entry, which keeps the indexes aligned.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString label = parts.at(i).trimmed();
        // The label usually shows its patterns already; Qt reads them from the parentheses at
        // its end, so they are replaced by the entry's real patterns in Qt's blank-separated form.
        const qsizetype open = label.lastIndexOf(QLatin1Char('('));
        // "GIF Image (*.gif)" is cut to "GIF Image" here.
        if (label.endsWith(QLatin1Char(')')) && open >= 0)
            label = label.left(open).trimmed();
        const QString patterns = i + 1 < parts.size() ? parts.at(i + 1) : QString();
        const QStringList list = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        result.append(QStringLiteral("%1 (%2)").arg(label, list.join(QLatin1Char(' '))));
    }
    return result;
}
