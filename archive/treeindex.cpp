/*
 * Writes the top page of a built tree as one HTML document and works out the links between the
 * folders' pages. The flat list of summaries is first turned into nodes keyed by relative path,
 * which are then written as nested lists. Paths are percent-encoded and then escaped for HTML,
 * while names are only escaped. The top page's summaries and the links both take a page's location
 * from folderPagePath, so they agree.
 */
#include "archive/treeindex.h"

#include <QHash>
#include <QUrl>

#include <functional>

namespace {

const QString Style = QStringLiteral(R"(body { font-family: sans-serif; margin: 1em; color: #222; background: #fff; }
h1 { font-size: 1.4em; margin: 0 0 .3em; overflow-wrap: anywhere; }
p.total { margin: 0 0 1em; color: #555; }
ul.tree, ul.tree ul { list-style: none; margin: 0; padding: 0; }
ul.tree ul { padding-left: 1.2em; border-left: 1px solid #ccc; }
ul.tree li { margin: .4em 0; }
.folder { display: flex; gap: .6em; align-items: flex-start; text-decoration: none; color: inherit; }
.folder img { width: 160px; max-width: 40vw; height: auto; border: 1px solid #bbb; background: #eee; }
.folder .name { font-weight: bold; color: #0645ad; text-decoration: underline; overflow-wrap: anywhere; }
.facts { display: block; color: #555; font-size: .9em; }
.plain { font-weight: bold; overflow-wrap: anywhere; }
)");

QString escaped(const QString &text)
{
    return htmlAttribute(text);
}

QString picturesText(int count)
{
    return count == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(count);
}

// Empty when there is no capture time. The time of day is dropped, so two pictures from one day
// give a single date and not a range.
QString datesText(const QDateTime &earliest, const QDateTime &latest)
{
    if (!earliest.isValid())
        return {};
    const QString first = earliest.date().toString(Qt::ISODate);
    const QString last = latest.date().toString(Qt::ISODate);
    return first == last ? first : first + QStringLiteral(" \u2013 ") + last;
}

// The whole entry is one link holding the preview and the text. The sheet count appears only above
// one, so a folder of 12 undated pictures on one sheet reads "12 pictures".
QString folderItem(const FolderSummary &folder)
{
    QString facts = picturesText(folder.pictures);
    if (folder.sheets > 1)
        facts += QStringLiteral(", %1 sheets").arg(folder.sheets);
    if (const QString dates = datesText(folder.earliest, folder.latest); !dates.isEmpty())
        facts += QStringLiteral(", ") + dates;
    QString preview;
    if (!folder.previewPath.isEmpty())
        preview = QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"\">")
                      .arg(escaped(encodedPath(folder.previewPath)))
                      .arg(folder.previewSize.width())
                      .arg(folder.previewSize.height());
    // All four texts go in through one call, so percent signs in an encoded path or a name are not
    // taken for placeholders.
    return QStringLiteral("<a class=\"folder\" href=\"%1\">%2<span><span class=\"name\">%3</span>"
                          "<span class=\"facts\">%4</span></span></a>")
        .arg(escaped(encodedPath(folder.pagePath)), preview, escaped(folder.displayName),
            escaped(facts));
}

// Relative path from folder a (output names, '/' between) to the file path b.
QString relativeUrl(const QString &fromFolder, const QString &to)
{
    // One step up for each level, then down from the output root. From "2019/a_b" to "index.html"
    // that is "../../index.html". Skipping empty parts gives the root folder, whose path is empty,
    // no step at all.
    const QStringList from = fromFolder.split(u'/', Qt::SkipEmptyParts);
    return QStringLiteral("../").repeated(from.size()) + encodedPath(to);
}

} // namespace

QString encodedPath(const QString &relativePath)
{
    // Each segment is encoded by itself because encoding the whole path would turn its slashes
    // into %2F. "a b/c#d" becomes "a%20b/c%23d".
    QStringList segments;
    for (const QString &segment : relativePath.split(u'/'))
        segments.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    return segments.join(u'/');
}

QString folderPagePath(const FolderPlan &folder)
{
    // Rebuilds the sheet's path relative to the output folder, with the extension taken from the
    // real sheet: "2019/a_b", "a_b" and ".jpg" give "2019/a_b/a_b.jpg", whose page is
    // "2019/a_b/a_b_index.html".
    const QString sheet = (folder.outputRelative.isEmpty() ? QString() : folder.outputRelative + u'/')
        + folder.name + folder.sheetPath.mid(folder.sheetPath.lastIndexOf(u'.'));
    return mapPagePath(sheet);
}

QByteArray treeIndexPageBytes(const QString &title, const QList<FolderSummary> &folders)
{
    int total = 0;
    for (const FolderSummary &folder : folders)
        total += folder.pictures;
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                                  "<meta charset=\"utf-8\">\n"
                                  "<meta name=\"viewport\" content=\"width=device-width, "
                                  "initial-scale=1\">\n<title>%1</title>\n<style>\n%2</style>\n"
                                  "</head>\n<body>\n<h1>%1</h1>\n")
                       .arg(escaped(title), Style);
    html += QStringLiteral("<p class=\"total\">%1, %2</p>\n")
                .arg(folders.size() == 1 ? QStringLiteral("1 folder")
                                         : QStringLiteral("%1 folders").arg(folders.size()),
                    picturesText(total));
    // Every folder on the way to one with pictures is an item, with its name alone when it
    // holds none of its own.
    struct Node
    {
        QString name;
        // An index into folders; -1 marks a folder that is only on the way to others.
        qsizetype summary = -1;
        QStringList children;
    };
    // The root node is there from the start, so a top-level folder always finds a parent to join.
    QHash<QString, Node> nodes { { QString(), Node() } };
    for (qsizetype i = 0; i < folders.size(); ++i) {
        // The root's empty path gives no names, so the inner loop is skipped and its summary lands
        // on the root node.
        const QStringList names = folders.at(i).relativePath.split(u'/', Qt::SkipEmptyParts);
        QString path;
        for (const QString &name : names) {
            const QString parent = path;
            path = path.isEmpty() ? name : path + u'/' + name;
            // A node is made on first sight only, so two folders under "a" share one item.
            // Children therefore stand in the order in which the list first names them.
            if (!nodes.contains(path)) {
                nodes.insert(path, Node { name, -1, {} });
                // The parent is looked up again by its key, since the insertion may have moved the
                // nodes and a kept reference would dangle.
                nodes[parent].children.append(path);
            }
        }
        nodes[path].summary = i;
    }
    // A std::function because the lambda calls itself by name, once for each child, as deep as the
    // folders nest.
    const std::function<QString(const QString &)> item = [&](const QString &path) {
        const Node &node = nodes.value(path);
        QString text = QStringLiteral("<li>");
        text += node.summary >= 0
            ? folderItem(folders.at(node.summary))
            : QStringLiteral("<span class=\"plain\">%1</span>").arg(escaped(node.name));
        if (!node.children.isEmpty()) {
            text += QStringLiteral("\n<ul>\n");
            for (const QString &child : node.children)
                text += item(child);
            text += QStringLiteral("</ul>\n");
        }
        return text + QStringLiteral("</li>\n");
    };
    html += QStringLiteral("<ul class=\"tree\">\n");
    // A root without pictures of its own gets no item, and its sub-folders become the top level of
    // the list.
    if (nodes.value(QString()).summary >= 0) {
        html += item(QString());
    } else {
        for (const QString &child : nodes.value(QString()).children)
            html += item(child);
    }
    html += QStringLiteral("</ul>\n</body>\n</html>\n");
    return html.toUtf8();
}

// Previous and next follow the plan's order, which may lead to a parent or to another branch. They
// rest on the plan alone and not on how the neighbour's build ended.
TreeLinks treeLinksFor(const TreePlan &plan, qsizetype index)
{
    const FolderPlan &folder = plan.folders.at(index);
    TreeLinks links;
    links.index = relativeUrl(folder.outputRelative, QStringLiteral("index.html"));
    if (index > 0) {
        const FolderPlan &before = plan.folders.at(index - 1);
        links.previous = relativeUrl(folder.outputRelative, folderPagePath(before));
        // The source's name, without any suffix that the output name was given.
        links.previousName = before.displayName;
    }
    if (index + 1 < plan.folders.size()) {
        const FolderPlan &after = plan.folders.at(index + 1);
        links.next = relativeUrl(folder.outputRelative, folderPagePath(after));
        links.nextName = after.displayName;
    }
    return links;
}
