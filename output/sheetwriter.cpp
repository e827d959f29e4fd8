#include "output/sheetwriter.h"

#include "output/mappage.h"
#include "picture/picture.h"
#include "picture/pictureformats.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool hasExtension(const QString &path, QLatin1StringView wanted)
{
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
        if (own.last().number == 0)
            own.last().number = qint32(index + 1);
    }
    return own;
}

PictureIdentities sheetPictures(const PictureIdentities &pictures, int sheetIndex)
{
    PictureIdentities own;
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
    if (!pictures.isEmpty()) {
        manifest.firstNumber = pictures.first().number;
        manifest.lastNumber = pictures.last().number;
    }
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
        if (series)
            entry.insert(QStringLiteral("sheet"), area.sheet + 1);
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
    if (isPdfSheetPath(files.imagePath))
        m_pdf.emplace(files.paper, files.dotsPerInch, files.quality,
            QFileInfo(files.imagePath).completeBaseName());
}

bool SheetWriter::writesJpeg() const
{
    return !m_pdf && !isPngSheetPath(m_files.imagePath);
}

QString SheetWriter::sheetPath(int index) const
{
    return seriesSheetPath(m_files.imagePath, index);
}

QList<SheetFileTarget> SheetWriter::targets() const
{
    QList<SheetFileTarget> targets;
    if (m_pdf) {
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
    Q_ASSERT(!m_pdf);
    const QString path = sheetPath(m_added);
    const SheetManifest manifest = manifestFor(pictures, path, m_added);
    m_group.add(path,
        isPngSheetPath(path) ? pngWithManifest(bytes, manifest)
                             : jpegWithManifest(bytes, manifest));
    if (m_files.mapPage)
        addPage(path, size, areas,
            m_files.pageStyle == PageStyle::Gallery ? manifestXmp(manifest) : QByteArray());
    ++m_added;
}

// The copy carries the manifest too, so that a folder scan leaves it out as one of our sheets.
void SheetWriter::addHidpiSheet(
    int sheetIndex, const QByteArray &jpeg, const PictureIdentities &pictures)
{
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
    if (m_sheetCount > 1)
        links = SeriesLinks { m_added, m_sheetCount, size.height() };
    m_group.add(pagePath,
        indexPageBytes(m_files.pageStyle, absoluteSheet, size, areas, links, m_files.treeLinks,
            manifest, m_files.hidpiSheets ? hidpiSheetPath(absoluteSheet) : QString()));
    m_pagePaths.append(pagePath);
}

void SheetWriter::commit(const MapAreas &allAreas)
{
    if (m_pdf)
        m_group.add(m_files.imagePath, m_pdf->finish());
    if (!m_files.mapJson.isEmpty())
        m_group.add(m_files.mapJson, mapAreasJson(allAreas, m_sheetCount > 1));
    m_group.commit();
}
