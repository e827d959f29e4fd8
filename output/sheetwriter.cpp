/*
 * Turns composed sheets into output files, gathers them in m_group and has them written together
 * by commit(). Image sheets are encoded, given a manifest and, if wanted, followed by a map page.
 * A PDF of fitted sheets grows in m_pdf, while a PDF laid out for paper is drawn cell by cell into
 * a temporary file after startPaper. m_added is the index of the next sheet, so sheets must be
 * added in series order. commit() finishes whichever PDF is open before it adds the JSON map.
 */
#include "output/sheetwriter.h"

#include "output/manifestxmp.h"
#include "output/mappage.h"
#include "picture/picture.h"
#include "picture/pictureformats.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QUrl>

namespace {

bool hasExtension(const QString &path, QLatin1StringView wanted)
{
    // Only the part after the last slash is examined, so a dot in a folder's name does not count
    // as an extension. wanted includes its dot.
    const QString extension = extensionOf(path.mid(path.lastIndexOf(u'/') + 1));
    return extension.compare(wanted, Qt::CaseInsensitive) == 0;
}

} // namespace

bool isPdfSheetPath(const QString &path)
{
    return hasExtension(path, QLatin1StringView(".pdf"));
}

bool isPngSheetPath(const QString &path)
{
    return hasExtension(path, QLatin1StringView(".png"));
}

QByteArray sheetFileBytes(const QString &path, const QImage &sheet, int quality)
{
    if (isPngSheetPath(path))
        return encodePng(sheet);
    // Every name that is not ".png" gets JPEG data, whatever its extension; quality has no effect
    // on a PNG.
    return encodeJpeg(sheet, quality);
}

MapAreas sheetMapAreas(const MapAreas &areas, int sheetIndex)
{
    MapAreas own;
    for (qsizetype index = 0; index < areas.size(); ++index) {
        if (areas[index].sheet != sheetIndex)
            continue;
        // The composer numbers the cells it places; others keep their place in the list.
        own.append(areas[index]);
        // The number comes from the place in the whole list, not among this sheet's areas: an
        // unnumbered area at index 7 becomes 8 even when it is the first on its sheet.
        if (own.last().number == 0)
            own.last().number = qint32(index + 1);
    }
    return own;
}

PictureIdentities sheetPictures(const PictureIdentities &pictures, int sheetIndex)
{
    PictureIdentities own;
    // A picture without a positive number is left out. The list's order is kept, and sheetManifest
    // relies on it for the first and last number.
    for (const PictureIdentity &picture : pictures)
        if (picture.number > 0 && picture.sheet == sheetIndex)
            own.append(picture);
    return own;
}

SheetManifest sheetManifest(
    const PictureIdentities &pictures, int sheetIndex, int sheetCount, const QString &sheetPath)
{
    SheetManifest manifest;
    manifest.sheet = sheetIndex + 1;
    manifest.sheetCount = std::max(sheetCount, manifest.sheet);
    // The range is taken from the ends of the list, so pictures must be in number order. It also
    // covers pictures that are not known() and are skipped below, so it can be wider than the list
    // written. With no pictures the defaults 1 and 0 stay, an empty range.
    if (!pictures.isEmpty()) {
        manifest.firstNumber = pictures.first().number;
        manifest.lastNumber = pictures.last().number;
    }
    // Both sides are made absolute first, so the relative path does not depend on how either was
    // typed. The same picture gets another path in the manifest of a sheet in another folder.
    const QDir sheetFolder(QFileInfo(sheetPath).absolutePath());
    for (const PictureIdentity &picture : pictures) {
        if (!picture.known())
            continue;
        ManifestPicture listed;
        listed.number = picture.number;
        listed.path = sheetFolder.relativeFilePath(QFileInfo(picture.path).absoluteFilePath());
        listed.size = picture.size;
        listed.modified = picture.modified;
        listed.pixelSize = picture.pixelSize;
        listed.hash = picture.hash;
        manifest.pictures.append(listed);
    }
    return manifest;
}

PrintLayoutRequest printLayoutRequest(
    const SheetFiles &files, int sheetColumns, int captionLines, bool header)
{
    const PaperChoice &choice = files.paperChoice;
    PrintLayoutRequest request;
    request.paper = paperSizePoints(files.paper);
    request.landscape = choice.landscape;
    // Millimetres to points: 10 mm gives 28.35.
    request.margin = choice.marginMm * 72 / 25.4;
    // Zero columns means the sheet's own number. Zero rows is passed on as it is, for the layout
    // to resolve.
    request.columns = choice.columns > 0 ? choice.columns : sheetColumns;
    request.rows = choice.rows;
    request.captionSize = choice.captionSize;
    request.captionLines = captionLines;
    request.headerSize = header ? 12 : 0;
    request.dotsPerInch = files.dotsPerInch;
    return request;
}

QString pdfLinkUri(const QString &fileName)
{
    // The same encoding SheetPdf uses for its links, with a space as %20. The encoded form is
    // plain ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::fromLocalFile(fileName).toEncoded());
}

QByteArray mapAreasJson(const MapAreas &areas, bool series)
{
    QJsonArray array;
    for (const MapArea &area : areas) {
        QJsonObject entry {
            { QStringLiteral("left"), area.left },
            { QStringLiteral("top"), area.top },
            { QStringLiteral("width"), area.width },
            { QStringLiteral("height"), area.height },
            { QStringLiteral("file"), area.fileName },
            { QStringLiteral("popWidth"), area.popupWidth },
            { QStringLiteral("popHeight"), area.popupHeight },
        };
        // Sheets are 0-based in memory and 1-based in the JSON; a single sheet's entries have no
        // such field.
        if (series)
            entry.insert(QStringLiteral("sheet"), area.sheet + 1);
        // A negative time marks an area without one, and the field is then left out; 2500 is
        // written as 2.5.
        if (area.frameTime >= 0)
            entry.insert(QStringLiteral("time"), double(area.frameTime) / 1000);
        array.append(entry);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

SheetWriter::SheetWriter(const SheetFiles &files, int sheetCount)
    : m_files(files)
    , m_sheetCount(std::max(sheetCount, 1))
{
    // Only the fitted layout opens its PDF here. For the paper layout m_pdf stays empty and
    // startPaper must be called, as the layout needs the picture counts.
    if (isPdfSheetPath(files.imagePath) && files.pdfLayout == PdfLayout::Sheet)
        m_pdf.emplace(files.paper, files.dotsPerInch, files.quality,
            QFileInfo(files.imagePath).completeBaseName());
}

SheetWriter::~SheetWriter() = default;

bool isPaperPdf(const SheetFiles &files)
{
    return isPdfSheetPath(files.imagePath) && files.pdfLayout == PdfLayout::Paper;
}

bool SheetWriter::writesPaperPdf() const
{
    return isPaperPdf(m_files);
}

bool SheetWriter::writesJpeg() const
{
    // Any name that is neither PDF nor PNG counts as JPEG, in step with sheetFileBytes.
    return !writesPdf() && !isPngSheetPath(m_files.imagePath);
}

QString SheetWriter::sheetPath(int index) const
{
    return seriesSheetPath(m_files.imagePath, index);
}

// Worked out from the names and settings alone, so a caller can ask before adding a sheet and
// refuse a save that would replace a protected file. Paths come from the same helpers that the
// adding methods use; a change to one must reach the other.
QList<SheetFileTarget> SheetWriter::targets() const
{
    QList<SheetFileTarget> targets;
    if (writesPdf()) {
        // One file however many sheets there are, and without pages or high-resolution copies even
        // if those are set.
        targets.append({ m_files.imagePath, SheetFileTarget::Kind::Pdf, 0 });
    } else {
        for (int index = 0; index < m_sheetCount; ++index) {
            targets.append({ sheetPath(index), SheetFileTarget::Kind::Sheet, index });
            if (m_files.hidpiSheets)
                targets.append({ hidpiSheetPath(sheetPath(index)),
                    SheetFileTarget::Kind::HidpiSheet, index });
            if (m_files.mapPage)
                targets.append(
                    { mapPagePath(sheetPath(index)), SheetFileTarget::Kind::Page, index });
        }
    }
    if (!m_files.mapJson.isEmpty())
        targets.append({ m_files.mapJson, SheetFileTarget::Kind::JsonMap, 0 });
    return targets;
}

void SheetWriter::addSheet(
    const QImage &sheet, const MapAreas &areas, const PictureIdentities &pictures)
{
    if (m_pdf) {
        const SheetManifest manifest = manifestFor(pictures, m_files.imagePath, m_added);
        // SheetPdf::addSheet asserts 24-bit RGB, so other formats are converted first.
        m_pdf->addSheet(sheet.convertToFormat(QImage::Format_RGB888), areas, manifestXmp(manifest));
        ++m_added;
        return;
    }
    const QString path = sheetPath(m_added);
    addEncodedSheet(sheet.size(), sheetFileBytes(path, sheet, m_files.quality), areas, pictures);
}

// The manifest goes in as a segment of its own; the encoded image data is left as it was.
void SheetWriter::addEncodedSheet(
    QSize size, const QByteArray &bytes, const MapAreas &areas, const PictureIdentities &pictures)
{
    // The bytes must already be in the format the path's extension stands for, since the extension
    // alone decides how the manifest is inserted.
    Q_ASSERT(!m_pdf);
    const QString path = sheetPath(m_added);
    const SheetManifest manifest = manifestFor(pictures, path, m_added);
    m_group.add(path,
        isPngSheetPath(path) ? pngWithManifest(bytes, manifest)
                             : jpegWithManifest(bytes, manifest));
    // Only a gallery page carries the manifest itself; other styles get an empty one.
    if (m_files.mapPage)
        addPage(path, size, areas,
            m_files.pageStyle == PageStyle::Gallery ? manifestXmp(manifest) : QByteArray());
    // Raised last, because addPage reads m_added as the sheet's place in the series.
    ++m_added;
}

// The copy carries the manifest too, so that a folder scan leaves it out as one of our sheets.
void SheetWriter::addHidpiSheet(
    int sheetIndex, const QByteArray &jpeg, const PictureIdentities &pictures)
{
    // The index is given by the caller and m_added is left alone, so the copy can be added before
    // or after its sheet. The data must be JPEG.
    Q_ASSERT(m_files.hidpiSheets && !m_pdf);
    const QString path = hidpiSheetPath(sheetPath(sheetIndex));
    m_group.add(path, jpegWithManifest(jpeg, manifestFor(pictures, path, sheetIndex)));
}

// A sheet of a series shows only its own areas and links to its neighbours' pages.
SheetManifest SheetWriter::manifestFor(
    const PictureIdentities &pictures, const QString &path, int sheetIndex) const
{
    SheetManifest manifest = sheetManifest(pictures, sheetIndex, m_sheetCount, path);
    manifest.optionsDigest = m_files.optionsDigest;
    // Read at the moment a sheet is added: capture times set later do not reach manifests already
    // made.
    manifest.earliestCapture = m_earliestCapture;
    manifest.latestCapture = m_latestCapture;
    return manifest;
}

void SheetWriter::addPage(
    const QString &sheetPath, QSize size, const MapAreas &areas, const QByteArray &manifest)
{
    const QString absoluteSheet = QFileInfo(sheetPath).absoluteFilePath();
    const QString pagePath = QFileInfo(mapPagePath(absoluteSheet)).absoluteFilePath();
    std::optional<SeriesLinks> links;
    // A single sheet leaves the links unset, so its page gets no neighbours.
    if (m_sheetCount > 1)
        links = SeriesLinks { m_added, m_sheetCount, size.height() };
    m_group.add(pagePath,
        indexPageBytes(m_files.pageStyle, absoluteSheet, size, areas, links, m_files.treeLinks,
            manifest, m_files.hidpiSheets ? hidpiSheetPath(absoluteSheet) : QString()));
    // Absolute and in series order; a save opens the first.
    m_pagePaths.append(pagePath);
}

const PrintLayout &SheetWriter::startPaper(
    int sheetColumns, int captionLines, const PaperText &text, const QList<int> &sheetCounts)
{
    Q_ASSERT(writesPaperPdf() && !m_paperPdf);
    // The total serves the layout only; its page count is then replaced.
    int count = 0;
    for (const int onSheet : sheetCounts)
        count += onSheet;
    PrintLayout layout = printLayout(
        printLayoutRequest(m_files, sheetColumns, captionLines, !text.header.isEmpty()), count);
    // Every sheet starts on a page of its own, so pages are counted sheet by sheet. With 20 cells
    // a page, sheets of 25 and 10 pictures need 2 + 1 = 3 pages, where 35 in one run would need 2.
    // A sheet without pictures still takes one page, and so does an empty list.
    layout.pageCount = 0;
    for (const int onSheet : sheetCounts)
        layout.pageCount += std::max(1, (onSheet + layout.perPage() - 1) / layout.perPage());
    layout.pageCount = std::max(layout.pageCount, 1);
    m_paperLayout = layout;
    // PaperPdf is handed this file to draw into, so the file must be open before it is created and
    // must outlive it.
    m_paperFile = std::make_unique<QTemporaryFile>();
    if (!m_paperFile->open())
        throw FileWriteError(m_paperFile->fileTemplate(), m_paperFile->errorString());
    m_paperPdf = std::make_unique<PaperPdf>(*m_paperFile, layout, text, m_files.quality);
    return m_paperLayout;
}

void SheetWriter::addPaperCell(const PaperCell &cell, const PictureIdentity &picture)
{
    // The place is asked for before addCell fills it. Every cell records its rectangle, rounded to
    // whole points, because paperAreas matches by position; only numbered pictures go into the
    // manifest.
    const int place = m_paperPdf->nextPlace();
    m_paperPlaces.append({ m_paperLayout.pageOf(place),
        m_paperLayout.thumbnail(place, cell.thumbnail.size()).toRect() });
    m_paperPdf->addCell(cell);
    if (picture.number > 0)
        m_paperPictures.append(picture);
}

void SheetWriter::startPaperSheet(const QString &header)
{
    // Like addPaperCell, this needs startPaper to have run, since m_paperPdf is null until then.
    m_paperPdf->startSheet(header);
}

// The pages drawn, with the links and the document's one manifest added, go into the group.
void SheetWriter::addPaperPdf()
{
    m_paperPdf->finish();
    // The file is opened again by its name below, so buffered bytes must have left this object
    // first.
    if (!m_paperFile->flush())
        throw FileWriteError(m_files.imagePath, m_paperFile->errorString());
    // A second file, as the additions are made by reading one and writing another. It is deleted
    // when this method returns, so the group is given it before that.
    QTemporaryFile finished;
    if (!finished.open())
        throw FileWriteError(m_files.imagePath, finished.errorString());
    // Index 0, because the whole document counts as one sheet and its manifest lists the pictures
    // of all pages.
    const SheetManifest manifest = manifestFor(m_paperPictures, m_files.imagePath, 0);
    writePdfWithAdditions(m_paperFile->fileName(), finished.fileName(), m_paperPdf->links(),
        { { QStringLiteral("manifest.xmp"), manifestXmp(manifest),
            QStringLiteral("application/rdf+xml") } });
    // The writer goes before the file it draws into. m_paperLayout is kept, as commit() still
    // reads its page count.
    m_paperPdf.reset();
    m_paperFile.reset();
    m_group.addCopyOf(m_files.imagePath, finished.fileName());
    m_added = 1;
}

void SheetWriter::commit(const MapAreas &allAreas)
{
    // Must come before the group is committed, or the drawn pages would not be in it. A failure
    // here throws with the group still uncommitted.
    if (m_paperPdf)
        addPaperPdf();
    if (m_pdf)
        m_group.add(m_files.imagePath, m_pdf->finish());
    if (!m_files.mapJson.isEmpty())
        m_group.add(m_files.mapJson,
            writesPaperPdf() ? mapAreasJson(paperAreas(allAreas), m_paperLayout.pageCount > 1)
                             : mapAreasJson(allAreas, m_sheetCount > 1));
    m_group.commit();
}

// On paper an area is the thumbnail's rectangle on its page, in points.
MapAreas SheetWriter::paperAreas(MapAreas areas) const
{
    // Areas and cells are paired by index, so cells must be added in the order of the areas. Areas
    // beyond the last cell keep their sheet and pixel values. The list is a copy, so the caller's
    // stays as it was.
    for (qsizetype index = 0; index < areas.size() && index < m_paperPlaces.size(); ++index) {
        const auto &[page, rect] = m_paperPlaces[index];
        areas[index].sheet = page;
        areas[index].left = rect.left();
        areas[index].top = rect.top();
        areas[index].width = rect.width();
        areas[index].height = rect.height();
    }
    return areas;
}
