// The integer reader of settings files, on any text.

#include "fuzz/fuzzinput.h"
#include "settings/profilefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const int def = -1234567;
    const int value = parseProfileInteger(text, def);
    // A number read must not depend on blanks in front of it.
    if (value != def && parseProfileInteger(QStringLiteral("  ") + text, def) != value)
        abort();
    return 0;
}
