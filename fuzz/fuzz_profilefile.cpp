// The settings file: read as the program reads it, then one value written and read back.

#include "fuzz/fuzzinput.h"
#include "settings/profilefile.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

// A UserError from any step ends the run normally; only a written value that reads back
// differently aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeFuzzInput(data, size, QStringLiteral("fuzz.ini"));
    const QString section = QStringLiteral("Vistrel_Settings");
    try {
        ProfileFile file(path);
        file.readString(section, QStringLiteral("Default"), QString());
        file.readInteger(section, QStringLiteral("BackColor"), 7);
        file.readBool(QStringLiteral("MAP"), QStringLiteral("Numbers"), false);
        file.writeString(section, QStringLiteral("Name"), QStringLiteral("sheet"));
        file.writeInteger(QStringLiteral("New"), QStringLiteral("Size"), 12);
        // Closed before the second object opens the same path, so that the check reads the values
        // from the file.
        file.close();
        const ProfileFile again(path);
        // The fallbacks, an empty string and 0, differ from the values written, so a lost key
        // fails the check too.
        if (again.readString(section, QStringLiteral("Name"), QString()) != QLatin1String("sheet")
            || again.readInteger(QStringLiteral("New"), QStringLiteral("Size"), 0) != 12)
            abort(); // a written value must read back
    } catch (const UserError &) {
    }
    return 0;
}
