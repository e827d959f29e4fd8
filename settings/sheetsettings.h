#pragma once

#include "engine/sheetdefaults.h"
#include "output/pagestyle.h"
#include "output/sheetpdf.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

class ProfileFile;
class QPalette;

// The values of the settings file, without the window: the window's settings store and
// vistrel-cli read the same keys through these.

inline const QString SheetSection = QStringLiteral("Vistrel_Settings");
inline const QString HeaderFontSection = QStringLiteral("Headerfont");
// The settings added after the first two sections; see MoreSettings in sheetsettings.cpp.
inline const QString MoreSection = QStringLiteral("Vistrel_More");

// Colour values as stored: 0x00BBGGRR, or a system colour with the top byte 0xFF and the
// system colour's index in the lowest byte.
constexpr qint32 WindowTextColor = qint32(0xFF000008);
qint32 storedColorValue(const QColor &color); // always an explicit colour
constexpr qint32 storedRgbValue(QRgb rgb) // the same for a built-in colour
{
    return qint32(qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16);
}
// System colours take their colour from the palette; the window-text colour is WindowText.
QColor colorFromStoredValue(qint32 value, const QPalette &palette);
// The value to store for a shown colour: kept, the value last read, while it still gives that
// colour, so that a system colour stays one; otherwise the explicit colour.
qint32 storedColorValue(const QColor &shown, std::optional<qint32> kept, const QPalette &palette);

// A whole-number sheet parameter: its settings key (none for those the file does not keep),
// the object name of its box in the window (none without one), its command-line option (none
// without one), the range its box and the command line accept, and its built-in value.
struct NumberParameter
{
    const char *key;
    const char *control;
    const char *option;
    int minimum;
    int maximum;
    int defaultValue;

    int clamped(int value) const
    {
        return value < minimum ? minimum : value > maximum ? maximum : value;
    }
};

// The table of the whole-number parameters, shared by the window, the settings store and
// vistrel-cli, so that each name, range and built-in value is written down once; the values
// the engine's options also hold come from engine/sheetdefaults.h.
namespace SheetParameter {
inline constexpr NumberParameter Width { "Width", "widthBox", "width", 100, 5000,
    SheetDefault::Width };
inline constexpr NumberParameter Columns { "Cols", "columnsBox", "cols", 1, 25,
    SheetDefault::Columns };
inline constexpr NumberParameter Spacing { "Spacer", "spacingBox", "space", 1, 20,
    SheetDefault::Spacing };
inline constexpr NumberParameter Sides { "Sides", "sidesBox", "sides", 1, 500,
    SheetDefault::Sides };
inline constexpr NumberParameter Quality { "Quality", "qualityBox", "quality", 10, 100, 60 };
// The command line gives both pop-up sides in one option, as WxH.
inline constexpr NumberParameter PopupWidth { "PopWidth", "popupWidthBox", "popup", 100, 2000,
    SheetDefault::PopupWidth };
inline constexpr NumberParameter PopupHeight { "PopHeight", "popupHeightBox", "popup", 100, 2000,
    SheetDefault::PopupHeight };
inline constexpr NumberParameter CopySize { nullptr, "copySizeBox", "resize", 100, 2000,
    SheetDefault::CopySize };
// In pixels; the font dialog has no box, the command line keeps the height sane with this.
inline constexpr NumberParameter HeaderSize { nullptr, nullptr, "header-size", 4, 500, 24 };
inline constexpr int WindowFontPixels = 13;
// In "Vistrel_More": 0 no captions, 1 the file name, 2 the name and the capture date, 3 the
// caption template ("Caption"); the command line takes the first three by name.
inline constexpr NumberParameter Captions { "Captions", "captionsBox", "captions", 0, 3,
    SheetDefault::Captions };
// In "Vistrel_More": pictures a sheet, 0 for no limit.
inline constexpr NumberParameter PerSheet { "Per_Sheet", "perSheetBox", "per-sheet", 0, 1000000,
    SheetDefault::PerSheet };
// In "Vistrel_More": the page beside the sheet, a PageStyle; the command line takes it by name.
inline constexpr NumberParameter PageStyleChoice { "Page_Style", "pageStyleBox", "page", 0, 1,
    int(PageStyle::Classic) };
// In "Vistrel_More": the paper of a PDF, 0 the locale's, 1 A4, 2 Letter, 3 A3, 4 A5, 5 Legal,
// 6 Tabloid; the command line takes it by name.
inline constexpr NumberParameter PdfPaper { "Paper", "paperBox", "paper", 0, 6, 0 };
// In "Vistrel_More": the resolution a PDF's sheets are embedded at.
inline constexpr NumberParameter DotsPerInch { "Dpi", "dotsPerInchBox", "dpi", 72, 1200, 300 };
// In "Vistrel_More", each written only once it differs from its built-in value: the order the
// window's "Sort list" and the command line give the list, a SortKey; the command line takes
// it by name.
inline constexpr NumberParameter SortOrder { "Sort", "sortBox", "sort", 0, 4, 0 };
inline constexpr NumberParameter ReverseOrder { "Reverse", "reverseBox", "reverse", 0, 1, 0 };
// The lowest rating a picture keeps its place with; -1 for every picture, rejected ones too.
inline constexpr NumberParameter MinimumRating { "Min_Rating", "minimumRatingBox", "min-rating", -1,
    5, -1 };
// A ThumbnailFit and a NumberStyle; the command line takes them by name.
inline constexpr NumberParameter FitChoice { "Fit", "fitBox", "fit", 0, 1, 0 };
inline constexpr NumberParameter NumberStyleChoice { "Number_Style", "numberStyleBox",
    "numbers-style", 0, 1, 0 };
// Thumbnails from the pictures' own previews (SheetOptions::draft), a flag.
inline constexpr NumberParameter DraftChoice { "Draft", "draftBox", "draft", 0, 1, 0 };
// The window's GO and SAVE build one sheet per folder of the list's folder, a flag.
inline constexpr NumberParameter TreeChoice { "Tree", "treeBox", "tree", 0, 1, 0 };
// A play mark and the length on video clips' thumbnails (SheetOptions::videoBadge), a flag that
// is on by default; the command line turns it off with its option.
inline constexpr NumberParameter VideoBadgeChoice { "VideoBadge", "videoBadgeBox", "no-video-badge",
    0, 1, 1 };
// The window's GO builds frame sheets, this many frames of each clip in the list, 0 for none;
// and whether each frame is the one shown at its time, not the nearest key frame, a flag.
inline constexpr NumberParameter FramesChoice { "Frames", "framesBox", "frames", 0, 1000, 0 };
inline constexpr NumberParameter AccurateFramesChoice { "Accurate_Frames", "accurateFramesBox",
    "accurate", 0, 1, 0 };
// The layout of a PDF's pages, each key written only once it differs: pages turned, a flag; the
// thumbnails across and down a page, 0 for the sheet's columns and for as many rows as fit (the
// command line gives both in one option, as COLSxROWS); the margins in millimetres; the
// captions' size in points.
inline constexpr NumberParameter LandscapeChoice { "Landscape", "landscapeBox", "landscape", 0, 1,
    0 };
inline constexpr NumberParameter GridColumns { "Grid_Columns", "gridColumnsBox", "grid", 0, 50, 0 };
inline constexpr NumberParameter GridRows { "Grid_Rows", "gridRowsBox", "grid", 0, 50, 0 };
inline constexpr NumberParameter PageMargins { "Margins", "marginsBox", "margins", 0, 50, 10 };
inline constexpr NumberParameter CaptionSize { "Caption_Size", "captionSizeBox", "caption-size", 4,
    24, 7 };
inline constexpr qint32 BackgroundColor = storedRgbValue(SheetDefault::BackgroundColor);
} // namespace SheetParameter

// The 14 sheet parameters in the order they are written and read, then the keys of
// "Vistrel_More".
struct SheetSettings
{
    QString defaultImage; // "Default"
    int width = SheetParameter::Width.defaultValue;
    int columns = SheetParameter::Columns.defaultValue;
    int spacing = SheetParameter::Spacing.defaultValue;
    int sides = SheetParameter::Sides.defaultValue;
    QString backgroundImage; // "BackImage"
    qint32 backgroundColor = SheetParameter::BackgroundColor; // "BackColor"
    int quality = SheetParameter::Quality.defaultValue;
    bool mapPage = true; // "MAP"
    bool openPageAfterSave = true; // "Browser"
    int popupWidth = SheetParameter::PopupWidth.defaultValue;
    int popupHeight = SheetParameter::PopupHeight.defaultValue;
    bool useBackgroundImage = SheetDefault::UseBackgroundImage; // "Use_Back"
    bool numbers = SheetDefault::Numbers; // "Numbers"
    int captions = SheetParameter::Captions.defaultValue; // "Captions"
    int perSheet = SheetParameter::PerSheet.defaultValue; // "Per_Sheet"
    PageStyle pageStyle = PageStyle(SheetParameter::PageStyleChoice.defaultValue); // "Page_Style"
    int paper = SheetParameter::PdfPaper.defaultValue; // "Paper"
    int dotsPerInch = SheetParameter::DotsPerInch.defaultValue; // "Dpi"
    // Keys written only once they differ from their built-in values.
    QString captionTemplate; // "Caption": line breaks kept as the two characters \n
    int sort = SheetParameter::SortOrder.defaultValue; // "Sort"
    int reverse = SheetParameter::ReverseOrder.defaultValue; // "Reverse"
    int minimumRating = SheetParameter::MinimumRating.defaultValue; // "Min_Rating"
    QString labels; // "Labels": colour labels, separated by commas
    QString keywords; // "Keywords": separated by commas
    int fit = SheetParameter::FitChoice.defaultValue; // "Fit"
    int numberStyle = SheetParameter::NumberStyleChoice.defaultValue; // "Number_Style"
    int draft = SheetParameter::DraftChoice.defaultValue; // "Draft"
    int tree = SheetParameter::TreeChoice.defaultValue; // "Tree"
    int videoBadge = SheetParameter::VideoBadgeChoice.defaultValue; // "VideoBadge"
    int frames = SheetParameter::FramesChoice.defaultValue; // "Frames"
    int accurateFrames = SheetParameter::AccurateFramesChoice.defaultValue; // "Accurate_Frames"
    int landscape = SheetParameter::LandscapeChoice.defaultValue; // "Landscape"
    int gridColumns = SheetParameter::GridColumns.defaultValue; // "Grid_Columns"
    int gridRows = SheetParameter::GridRows.defaultValue; // "Grid_Rows"
    int marginMm = SheetParameter::PageMargins.defaultValue; // "Margins"
    int captionSize = SheetParameter::CaptionSize.defaultValue; // "Caption_Size", of a PDF

    // Every number clamped into its range, as the window's boxes and the command line take it.
    SheetSettings clamped() const;
};

// The words of a "Labels" or "Keywords" value, and the value of a list of words.
QStringList settingsWords(const QString &value);
QString settingsWordsValue(const QStringList &words);

// The paper of a "Paper" value: the locale's for 0 (and for a value out of range).
Paper paperFor(int settingsValue);

// A missing or unreadable key gives its fixed default ("Default", "Width", "Cols", "Spacer",
// "Sides", "BackImage", "Quality") or, for the others, the value in current. Nothing is
// clamped here: the boxes that receive the numbers do that. A key of "Vistrel_More" that is
// missing or outside its range gives its built-in value.
SheetSettings readSheetSettings(const ProfileFile &file, const SheetSettings &current);
// Stops at the first key the file refuses (UserError "Unable to write to %s"). "Vistrel_More"
// is written only while one of its keys differs from its built-in value or the file already
// holds the section, so a file of someone who never changed them stays as it was; of its keys
// after the first five, each is written only while it differs or the file holds it.
void writeSheetSettings(ProfileFile &file, const SheetSettings &values);

// The five keys of a font section; each missing key keeps the value in current.
struct FontSettings
{
    QString name; // "Name"; an empty value keeps the current face
    int charSet = 0; // "CharSet", 0 to 255
    qint32 color = WindowTextColor; // "Color"
    int size = 18; // "Size", in points
    int style = 0; // "Style": 1 bold, 2 italic, 4 underline, 8 strike-out
};

enum FontStyleBit { StyleBold = 1, StyleItalic = 2, StyleUnderline = 4, StyleStrikeOut = 8 };

FontSettings readFontSettings(
    const ProfileFile &file, const QString &section, const FontSettings &current);
void writeFontSettings(ProfileFile &file, const QString &section, const FontSettings &values);

// Points and pixel heights at a screen's pixels per inch, rounded to the nearest, halves away
// from zero; -1 when the result does not fit.
int pointsFromPixels(int pixels, int dpi);
int pixelsFromPoints(int points, int dpi);
