#include "desktop/appicon.h"

QIcon applicationIcon()
{
    // Rendered PNGs rather than the SVG, so that no SVG icon plugin is needed at run time.
    QIcon icon;
    icon.addFile(QStringLiteral(":/appicon/48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/appicon/128.png"), QSize(128, 128));
    return icon;
}
