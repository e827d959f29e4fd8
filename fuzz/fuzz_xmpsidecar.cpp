// The XMP packet of a sidecar, laid over metadata as readPictureMetadata does.

#include "fuzz/fuzzinput.h"
#include "picture/metadata.h"

#include <cmath>

namespace {

// Every text is one bounded line, whatever the packet held.
bool bounded(const QString &text)
{
    if (text.size() > 200 || text != text.trimmed())
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool withinPicture(const std::optional<QPointF> &point)
{
    return !point || (point->x() >= 0 && point->x() <= 1 && point->y() >= 0 && point->y() <= 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PictureMetadata metadata;
    metadata.artist = QStringLiteral("Before");
    applyXmpPacket(metadata, fuzzBytes(data, size));
    QStringList texts = { metadata.make, metadata.model, metadata.lens, metadata.label,
        metadata.title, metadata.description, metadata.artist, metadata.copyright };
    texts += metadata.keywords;
    for (const QString &text : texts) {
        if (!bounded(text))
            abort();
    }
    if (metadata.keywords.contains(QString()) || metadata.artist.isEmpty()
        || (metadata.rating && (*metadata.rating < -1 || *metadata.rating > 5))
        || !withinPicture(metadata.focus))
        abort(); // the promises of metadata.h, and an artist already known is kept
    return 0;
}
