// Clips through FFmpeg's demuxers and decoders as the program opens them: the size, the poster
// frame at a thumbnail's size and whole, then frames at a time for a frame sheet, by key frame and
// exactly. The input is named .mp4; FFmpeg picks the demuxer from the content, among ours.

#include "fuzz/fuzzinput.h"
#include "picture/videodecoder.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeFuzzInput(data, size, QStringLiteral("fuzz.mp4"));
    try {
        videoPictureSize(path, true);
        const OpenedPicture opened = openVideoPicture(path, true);
        opened.source->decode({ QSize(32, 32) });
        opened.source->decode({});
    } catch (const UserError &) {
    }
    for (const bool accurate : { false, true }) {
        try {
            decodeVideoFrame(path, 700, QSize(32, 24), accurate);
        } catch (const UserError &) {
        }
    }
    return 0;
}
