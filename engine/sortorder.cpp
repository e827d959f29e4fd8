/*
 * Turns a sort word into a key and a list of pictures into an order of indexes, leaving the
 * entries where they are. Names and folder ranks are worked out once per entry before sorting, so
 * that the comparisons only look them up by index.
 */
#include "engine/sortorder.h"

#include "platform/naturalorder.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <optional>

std::optional<SortKey> sortKeyFromName(const QString &name)
{
    static const QHash<QString, SortKey> keys {
        { QStringLiteral("given"), SortKey::Given },
        { QStringLiteral("name"), SortKey::Name },
        { QStringLiteral("date"), SortKey::Date },
        { QStringLiteral("mtime"), SortKey::ModificationTime },
        { QStringLiteral("size"), SortKey::Size },
    };
    // The match is exact, so "Name" finds nothing.
    const auto found = keys.constFind(name);
    return found == keys.constEnd() ? std::nullopt : std::optional<SortKey>(*found);
}

QList<int> sortedOrder(const QList<SortEntry> &entries, SortKey key, bool reverse)
{
    QList<int> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    if (key != SortKey::Given) {
        const QCollator collator = naturalCollator();
        // Folders keep the order in which the list first reaches them.
        QHash<QString, int> folderRank;
        QStringList names;
        QList<int> folders;
        for (const SortEntry &entry : entries) {
            const QFileInfo info(entry.path);
            // A new folder gets the number of folders seen so far: paths in b, a, b rank 0, 1, 0.
            // The rank must be read before the insert changes that number.
            const int rank = folderRank.value(info.path(), int(folderRank.size()));
            folderRank.insert(info.path(), rank);
            folders.append(rank);
            names.append(info.fileName());
        }
        const auto byName = [&](int a, int b) {
            // Folders count for the name key alone; ties in date or size compare names across
            // folders.
            if (key == SortKey::Name && folders.at(a) != folders.at(b))
                return folders.at(a) < folders.at(b);
            return collator.compare(names.at(a), names.at(b)) < 0;
        };
        const auto when = [&](int i) {
            const SortEntry &entry = entries.at(i);
            return key == SortKey::Date && entry.captured.isValid() ? entry.captured
                                                                    : entry.modified;
        };
        // Stable, so entries that also tie by name stay in list order.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            switch (key) {
            case SortKey::Date:
            case SortKey::ModificationTime:
                if (when(a) != when(b))
                    return when(a) < when(b);
                break;
            case SortKey::Size:
                if (entries.at(a).size != entries.at(b).size)
                    return entries.at(a).size < entries.at(b).size;
                break;
            case SortKey::Given:
            case SortKey::Name:
                break;
            }
            return byName(a, b);
        });
    }
    // Reversing the finished order turns ties round too, and applies to Given as well.
    if (reverse)
        std::reverse(order.begin(), order.end());
    return order;
}
