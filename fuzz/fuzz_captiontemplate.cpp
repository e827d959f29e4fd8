// The caption template's parser and its lines, on any text.

#include "engine/captiontemplate.h"
#include "fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    try {
        const CaptionTemplate caption(text);
        CaptionValues values;
        values.path = QStringLiteral("/photos/IMG_0001.JPG");
        values.number = 1;
        values.date = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
        values.title = text; // a value as long and odd as the template
        values.focalLength = 1e300;
        values.exposureTime = 1e-300;
        values.fileSize = 1;
        values.rating = 9;
        values.duration = 1e300;
        values.framesPerSecond = 1e-300;
        values.videoCodec = text;
        const QStringList lines = caption.lines(values);
        // Lines are never more than the band holds, and none of them is blank.
        if (lines.size() > caption.lineCount())
            abort();
        for (const QString &line : lines)
            if (line.trimmed().isEmpty())
                abort();
    } catch (const CaptionTemplateError &) {
    }
    return 0;
}
