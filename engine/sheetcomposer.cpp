#include "engine/sheetcomposer.h"

#include "engine/cellwork.h"
#include "engine/thumbnails.h"
#include "picture/bitmap.h"
#include "platform/usererror.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>

#include <optional>

namespace {

const QColor FrameColor(128, 128, 128);

// Where a cell's thumbnail went on the sheet, and the picture it shows.
struct PlacedThumbnail
{
    QString usedPath;
    QPoint position;
    QSize size;
};

class Composer
{
public:
    Composer(const SheetOptions &options, const QStringList &files, const QString &defaultImagePath,
        MapAreas &mapAreas, BuildHost &host)
        : m_options(options)
        , m_files(files)
        , m_defaultImagePath(defaultImagePath)
        , m_mapAreas(mapAreas)
        , m_host(host)
        , m_geometry(sheetGeometry(options, int(files.size())))
        , m_numberHeight(characterHeight(options.windowFont))
    {
    }

    void build()
    {
        if (const QString problem = sheetGeometryProblem(m_geometry); !problem.isEmpty())
            throw UserError(problem);
        if (m_mapAreas.size() < m_files.size())
            m_mapAreas.resize(m_files.size());
        m_sheet = newBitmap(m_geometry.width, m_geometry.height);
        try {
            compose();
        } catch (...) {
            // A failed build still shows how far it got.
            finish();
            throw;
        }
        finish();
    }

private:
    void compose()
    {
        paintBackground();
        if (!m_options.header.isEmpty())
            drawText(m_sheet,
                m_geometry.headerPosition(textWidth(m_options.header, m_options.headerFont)),
                m_options.header, m_options.headerFont, m_options.headerColor);

        int index = 0;
        for (int row = 0; row < m_geometry.rows; ++row) {
            // Stop is checked at row starts only, so a started row always completes.
            if (m_host.stopRequested()) {
                m_host.showMessage(QStringLiteral("Operation aborted"));
                return;
            }
            for (int column = 0; column < m_geometry.columns; ++column) {
                placeCell(index);
                // The list's current length ends the build; the copy we hold bounds it too.
                const int last = int(std::min<qsizetype>(m_host.fileCount(), m_files.size())) - 1;
                if (index >= last)
                    return;
                ++index;
            }
        }
    }

    void paintBackground()
    {
        if (m_options.useBackgroundImage && !m_options.backgroundImage.isEmpty()) {
            const QImage tile = loadAsBitmap(m_options.backgroundImage);
            if (tile.isNull())
                fillBitmap(m_sheet, Qt::white);
            else
                tileBitmap(m_sheet, tile);
        } else {
            fillBitmap(m_sheet, m_options.backgroundColor);
        }
    }

    void placeCell(int index)
    {
        const CellOptions cell = m_host.cellOptions();
        const CellWork work = prepareCell(
            { index, m_files.at(index), m_geometry.maximumSide(), m_defaultImagePath, cell });
        placeWork(work, cell);
    }

    // cell holds the options read when the cell is placed; the work was prepared with options
    // that make the same copy and the same pop-up size.
    void placeWork(const CellWork &work, const CellOptions &cell)
    {
        const int index = work.job.index;
        const PlacedThumbnail placed = drawThumbnail(index, work.thumbnail, cell.numbers);
        QString usedPath = placed.usedPath;
        std::optional<QSize> copySize;
        if (cell.copyFiles) {
            if (work.copyError)
                std::rethrow_exception(work.copyError);
            writeCopyFile(work.copyPath, work.copyJpeg);
            copySize = work.copySize;
            usedPath = work.copyPath;
        }
        recordMapArea(index, cell, placed, usedPath, copySize, work);

        m_host.setStatus(usedPath);
        m_host.stepProgress();
        m_host.processEvents();
    }

    PlacedThumbnail drawThumbnail(int index, const Thumbnail &thumbnail, bool numbered)
    {
        if (!thumbnail.loadProblem.isEmpty())
            m_host.showMessage(thumbnail.loadProblem);
        // An error left after the fallback only leaves this cell empty.
        QImage image = thumbnail.image;
        if (!image.isNull()) {
            frameBitmap(image, FrameColor);
            if (numbered)
                drawText(image, QPoint(5, image.height() - m_numberHeight - 5),
                    QString::number(index + 1), m_options.windowFont, Qt::white);
        }
        const QPoint position = m_geometry.thumbnailPosition(index, image.size());
        copyBitmapAt(m_sheet, image, position);
        return { thumbnail.usedPath, position, image.size() };
    }

    void recordMapArea(int index, const CellOptions &cell, const PlacedThumbnail &placed,
        const QString &usedPath, const std::optional<QSize> &copySize, const CellWork &work)
    {
        MapArea &entry = m_mapAreas[index];
        entry.left = placed.position.x();
        entry.top = placed.position.y();
        entry.width = placed.size.width();
        entry.height = placed.size.height();
        entry.fileName = usedPath;
        if (cell.fullSizePopup) {
            // A copy is JPEG data under its source's name, which may claim another format,
            // so its size is the one just written rather than read back by extension.
            if (!copySize && work.sizeError)
                std::rethrow_exception(work.sizeError);
            const QSize picture = copySize ? *copySize : work.pictureSize;
            entry.popupWidth = picture.width() + 20;
            entry.popupHeight = picture.height() + 20;
        } else {
            entry.popupWidth = cell.popupWidth;
            entry.popupHeight = cell.popupHeight;
        }
    }

    void finish()
    {
        if (m_host.stopRequested())
            return;
        const QString footer =
            QStringLiteral("Created with Vistrel - %1 - %2")
                .arg(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat),
                    m_host.footerFolder());
        drawText(m_sheet, m_geometry.footerPosition(m_host.footerSides()), footer,
            m_options.windowFont, m_options.windowTextColor);
        m_host.sheetFinished(m_sheet);
    }

    const SheetOptions &m_options;
    const QStringList &m_files;
    const QString &m_defaultImagePath;
    MapAreas &m_mapAreas;
    BuildHost &m_host;
    const SheetGeometry m_geometry;
    const int m_numberHeight;
    QImage m_sheet;
};

} // namespace

SheetGeometry sheetGeometry(const SheetOptions &options, int fileCount)
{
    return sheetGeometry(options.width, options.columns, options.sides, options.spacing,
        characterHeight(options.headerFont), !options.header.isEmpty(), fileCount);
}

QString sheetProblem(const SheetOptions &options, int fileCount)
{
    return sheetGeometryProblem(sheetGeometry(options, fileCount));
}

QString copyDestination(const QString &destinationFolder, const QString &usedPath)
{
    // A folder typed by hand may lack the separator that the folder picker supplies.
    if (destinationFolder.isEmpty())
        throw UserError(QStringLiteral("You must select a destination folder if resizing!"));
    const QString name = QFileInfo(usedPath).fileName();
    return destinationFolder.endsWith(QLatin1Char('/')) ? destinationFolder + name
                                                 : destinationFolder + QLatin1Char('/') + name;
}

void composeSheet(const SheetOptions &options, const QStringList &files,
    const QString &defaultImagePath, MapAreas &mapAreas, BuildHost &host)
{
    Composer(options, files, defaultImagePath, mapAreas, host).build();
}
