#include "settings/settingsstore.h"

#include "platform/filewrite.h"
#include "settings/profilefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStandardPaths>

namespace {

int pixelHeight(const QFont &font, int dpi)
{
    // A font from the font dialog is sized in points.
    return font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * dpi / 72);
}

FontSettings fontValues(const HeaderFont &header, int dpi)
{
    const QFont &font = header.font;
    FontSettings values;
    values.name = font.family();
    values.charSet = header.charSet & 0xFF;
    values.color = storedColorValue(header.color, header.colorValue, QGuiApplication::palette());
    values.size = pointsFromPixels(pixelHeight(font, dpi), dpi);
    values.style = (font.bold() ? StyleBold : 0) | (font.italic() ? StyleItalic : 0)
        | (font.underline() ? StyleUnderline : 0) | (font.strikeOut() ? StyleStrikeOut : 0);
    return values;
}

HeaderFont withFontValues(
    HeaderFont header, const FontSettings &values, const FontSettings &current, int dpi)
{
    QFont &font = header.font;
    font.setFamily(values.name);
    // An unchanged size keeps its pixels: a trip through whole points may round them away.
    const int pixels = pixelsFromPoints(values.size, dpi);
    if (values.size != current.size && pixels > 0)
        font.setPixelSize(pixels);
    // Only a changed bit is applied, so a semi-bold face stays semi-bold.
    if (font.bold() != bool(values.style & StyleBold))
        font.setBold(values.style & StyleBold);
    font.setItalic(values.style & StyleItalic);
    font.setUnderline(values.style & StyleUnderline);
    font.setStrikeOut(values.style & StyleStrikeOut);
    header.color = colorFromStoredValue(values.color, QGuiApplication::palette());
    header.colorValue = values.color;
    header.charSet = values.charSet;
    return header;
}

} // namespace

HeaderFont builtInHeaderFont(const QFont &windowFont, const QPalette &palette)
{
    HeaderFont header;
    QFont font(windowFont.family());
    font.setPixelSize(SheetParameter::HeaderSize.defaultValue);
    header.font = font.resolve(windowFont);
    header.color = palette.color(QPalette::WindowText);
    return header;
}

SheetSettings loadSheetSettings(const QString &path, const SheetSettings &current)
{
    ProfileFile file(path);
    const SheetSettings values = readSheetSettings(file, current);
    file.close();
    return values;
}

void saveSheetSettings(const QString &path, const SheetSettings &values)
{
    ProfileFile file(path);
    writeSheetSettings(file, values);
    file.close();
}

HeaderFont loadFont(const QString &path, const QString &section, const HeaderFont &current, int dpi)
{
    ProfileFile file(path);
    const FontSettings currentValues = fontValues(current, dpi);
    const HeaderFont header =
        withFontValues(current, readFontSettings(file, section, currentValues), currentValues, dpi);
    file.close();
    return header;
}

void saveFont(const QString &path, const QString &section, const HeaderFont &font, int dpi)
{
    ProfileFile file(path);
    writeFontSettings(file, section, fontValues(font, dpi));
    file.close();
}

int screenDpi(const QScreen *screen)
{
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

QString settingsFilePath(const QString &programPath)
{
    const qsizetype slash = programPath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = programPath.lastIndexOf(QLatin1Char('.'));
    const QString besideProgram =
        (dot > slash ? programPath.left(dot) : programPath) + QStringLiteral(".dat");
    const QFileInfo folder(QFileInfo(besideProgram).absolutePath());
    // Root may write anywhere: a folder whose owner may not write is taken as not meant for it.
    const bool writable = folder.isWritable() && (folder.permissions() & QFileDevice::WriteOwner);
    const bool buildFolder =
        QFileInfo(folder.absoluteFilePath() + QLatin1Char('/') + QLatin1String(BuildFolderMarker))
            .isFile();
    // Every installation puts the program into a "bin" folder, where a settings file can only
    // have been left by an earlier version.
    const bool portableCopy =
        folder.fileName() != QLatin1String("bin") && QFileInfo(besideProgram).isFile();
    if (writable && (buildFolder || portableCopy))
        return besideProgram;

    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vistrel");
    QDir().mkpath(config); // a failure shows when the file cannot be created
    const QString path = config + QStringLiteral("/vistrel.dat");
    if (!QFileInfo::exists(path) && QFileInfo(besideProgram).isFile()) {
        QFile earlier(besideProgram);
        try {
            if (earlier.open(QIODevice::ReadOnly))
                writeFileAtomically(path, earlier.readAll());
        } catch (const FileWriteError &) {
            // The settings file's own open reports a folder that cannot be written.
        }
    }
    return path;
}
