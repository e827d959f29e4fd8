/*
 * Filters and orders a list of picture files. selectPictures first works out which facts the
 * selection needs, gathers them per file on the pool, then goes through them in list order on the
 * calling thread, where choiceFailed decides whether a picture stays or which count it raises.
 * Only the kept ones are sorted, and leftOutText words the counts.
 */
#include "engine/pictureselection.h"

#include "picture/metadata.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

// What the selection reads of one file; the metadata only when it is needed.
struct FileFacts
{
    SortEntry entry;
    PictureMetadata metadata;
};

enum class Choice { Kept, Rating, Label, Keyword };

bool containsWord(const QStringList &words, const QString &word)
{
    // Only word is trimmed, so the entries of words match only if they carry no spaces around
    // them.
    return words.contains(word.trimmed(), Qt::CaseInsensitive);
}

Choice choiceFailed(const PictureMetadata &metadata, const PictureSelection &selection)
{
    if (selection.minimumRating) {
        // A picture without a rating has none: 0 stars.
        const int rating = metadata.rating.value_or(0);
        // A negative rating fails whatever the minimum: with a minimum of 0, a picture rated -1 is
        // left out while an unrated one stays.
        if (rating < 0 || rating < *selection.minimumRating)
            return Choice::Rating;
    }
    if (!selection.labels.isEmpty() && !containsWord(selection.labels, metadata.label))
        return Choice::Label;
    // A picture without keywords fails here too, as none_of is true for an empty list.
    if (!selection.keywords.isEmpty()
        && std::none_of(metadata.keywords.begin(), metadata.keywords.end(),
            [&](const QString &keyword) { return containsWord(selection.keywords, keyword); }))
        return Choice::Keyword;
    return Choice::Kept;
}

} // namespace

SelectedPictures selectPictures(const QStringList &files, const PictureSelection &selection,
    QThreadPool &pool, std::shared_ptr<const std::atomic_bool> stop)
{
    SelectedPictures selected;
    selected.files = files;
    // With nothing to choose or order, the list goes back as given and no file is opened.
    if (!selection.chooses() && !selection.orders())
        return selected;
    const bool readMetadata = selection.chooses() || selection.sort == SortKey::Date;
    const bool readFile = selection.sort == SortKey::Date
        || selection.sort == SortKey::ModificationTime || selection.sort == SortKey::Size;
    const auto stopped = [&] { return stop && stop->load(std::memory_order_relaxed); };
    const auto facts = [&](const QString &path) {
        FileFacts fact;
        fact.entry.path = path;
        if (stopped())
            return fact;
        if (readFile) {
            const QFileInfo info(path);
            fact.entry.modified = info.lastModified();
            fact.entry.size = info.size();
        }
        if (readMetadata) {
            fact.metadata = readPictureMetadata(path);
            fact.entry.captured = fact.metadata.captured;
        }
        return fact;
    };
    QList<FileFacts> read;
    if (readMetadata || readFile) {
        read = QtConcurrent::blockingMapped<QList<FileFacts>>(&pool, files, facts);
    } else {
        // The remaining orders need no more than the path, so the pool is not used.
        for (const QString &path : files)
            read.append(FileFacts { SortEntry { path, {}, {}, 0 }, {} });
    }
    // Files passed over after a stop have empty metadata and would be counted as unrated or
    // unlabelled, so the check comes before any counting.
    if (stopped()) {
        selected.stopped = true;
        return selected;
    }
    QList<SortEntry> entries;
    // Position in files of each entry in entries; the two lists grow together. If the second of
    // four files is left out, kept is 0, 2, 3, and a sorted index of 1 means files.at(2).
    QList<int> kept;
    for (int i = 0; i < read.size(); ++i) {
        // Gathered before the choice, so warnings about pictures left out are reported as well.
        for (const QString &warning : read.at(i).metadata.warnings)
            if (!selected.warnings.contains(warning))
                selected.warnings.append(warning);
        switch (choiceFailed(read.at(i).metadata, selection)) {
        case Choice::Kept:
            kept.append(i);
            entries.append(read.at(i).entry);
            break;
        case Choice::Rating:
            ++selected.leftOutByRating;
            break;
        case Choice::Label:
            ++selected.leftOutByLabel;
            break;
        case Choice::Keyword:
            ++selected.leftOutByKeyword;
            break;
        }
    }
    selected.files.clear();
    for (const int index : sortedOrder(entries, selection.sort, selection.reverse))
        selected.files.append(files.at(kept.at(index)));
    return selected;
}

QString leftOutText(const SelectedPictures &selected, const QString &ratingName,
    const QString &labelName, const QString &keywordName)
{
    const int total = selected.leftOut();
    if (total == 0)
        return {};
    QStringList parts;
    const auto part = [&](int count, const QString &name) {
        if (count > 0)
            parts.append(QStringLiteral("%1 by %2").arg(count).arg(name));
    };
    part(selected.leftOutByRating, ratingName);
    part(selected.leftOutByLabel, labelName);
    part(selected.leftOutByKeyword, keywordName);
    return QStringLiteral("%1 %2 left out: %3")
        .arg(total)
        .arg(total == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"))
        .arg(parts.join(QStringLiteral(", ")));
}
