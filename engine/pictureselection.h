#pragma once

#include "engine/sortorder.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class QThreadPool;

// Which listed pictures a sheet shows, and in which order, before they are numbered.
struct PictureSelection
{
    SortKey sort = SortKey::Given;
    bool reverse = false;
    // 0 to 5: pictures rated lower are left out, and rejected ones whatever the value.
    std::optional<int> minimumRating;
    QStringList labels; // colour labels, any of them; case does not matter
    QStringList keywords; // any of them; case does not matter

    bool chooses() const { return minimumRating || !labels.isEmpty() || !keywords.isEmpty(); }
    bool orders() const { return sort != SortKey::Given || reverse; }
};

// The pictures a selection keeps, in order, and how many each choice left out: a picture is
// counted under the first choice it fails, in the order rating, label, keyword.
struct SelectedPictures
{
    QStringList files;
    int leftOutByRating = 0;
    int leftOutByLabel = 0;
    int leftOutByKeyword = 0;
    QStringList warnings; // of the metadata reader, once each
    bool stopped = false; // a stop was seen: files is the list as given

    int leftOut() const { return leftOutByRating + leftOutByLabel + leftOutByKeyword; }
};

// Applies the selection, reading the metadata it needs (the capture dates for a date order,
// rating, label and keywords for choices; headers only) on the pool's threads. The caller's
// thread waits; a raised stop flag ends the reading early.
SelectedPictures selectPictures(const QStringList &files, const PictureSelection &selection,
    QThreadPool &pool, std::shared_ptr<const std::atomic_bool> stop = nullptr);

// "3 pictures left out: 2 by rating, 1 by label", names as the caller calls its choices
// (ratingName ...); empty when none were.
QString leftOutText(const SelectedPictures &selected, const QString &ratingName,
    const QString &labelName, const QString &keywordName);
