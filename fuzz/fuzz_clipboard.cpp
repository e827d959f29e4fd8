// The file list a file manager puts on the clipboard, in both of its formats.

#include "collect/clipboardintake.h"
#include "fuzz/fuzzinput.h"

#include <QMimeData>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    for (const char *format : { "text/uri-list", "x-special/gnome-copied-files" }) {
        QMimeData mime;
        mime.setData(QString::fromLatin1(format), bytes);
        try {
            intakeClipboardFiles(&mime, QStringLiteral(".jpg;.png;."), [](const QString &) {});
        } catch (const UserError &) {
        }
    }
    return 0;
}
