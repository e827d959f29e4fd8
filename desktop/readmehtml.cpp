// Renders the readme as an HTML page at build time: readmehtml README.rtf OUT.html
#include "desktop/rtfhtml.h"
#include "platform/filewrite.h"

#include <QFile>

#include <cstdio>

// Exits with 2 for a wrong call and 1 for a failure, so a build step can tell that no page was
// made.
int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: readmehtml README.rtf OUT.html\n");
        return 2;
    }
    QFile rtf(QFile::decodeName(argv[1]));
    if (!rtf.open(QIODevice::ReadOnly)) {
        std::fprintf(
            stderr, "readmehtml: cannot read %s: %s\n", argv[1], qPrintable(rtf.errorString()));
        return 1;
    }
    try {
        // The conversion finishes before the write begins, so a readme it rejects leaves an
        // existing page untouched.
        writeFileAtomically(QFile::decodeName(argv[2]), htmlFromRtf(rtf.readAll()));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "readmehtml: %s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
