#pragma once

#include "output/mappage.h"
#include "picture/maparea.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// One thumbnail of a gallery page: where it lies on the sheet and what it opens.
struct GalleryArea
{
    QRect rect; // on the sheet, in pixels
    QString link; // a relative or file URL, already percent-encoded
    QString title; // plain text: the link's name, the cell's caption and the viewer's
    bool clip = false; // a video clip, which the viewer plays
    int number = 0; // drawn on the sheet: what a pick is kept and copied as
    QString name; // plain text: the picture's file name, as "Copy picks" lists it
};

// Everything a gallery page shows. Names are plain file names in the page's folder; the
// writer encodes them. A page of a series names its neighbours; a lone page leaves them empty.
struct GalleryPage
{
    QString sheetFileName;
    // The same sheet at twice the size, for high-density screens; empty: none
    QString hidpiSheetFileName;
    QSize sheetSize;
    QList<GalleryArea> areas;
    QString previousPage;
    QString nextPage;
    std::optional<TreeLinks> tree; // a folder's page in a tree of sheets
    QByteArray manifest; // the sheet's manifest as an XMP packet (UTF-8), or empty for none
};

// The URL of the picture fileName (an absolute path) seen from pageFolder (an absolute
// folder): relative, each segment percent-encoded as UTF-8, when the two share a folder
// below the root; otherwise a file URL.
QString galleryLink(const QString &pageFolder, const QString &fileName);

// The page for a sheet saved at imagePath (absolute) from the areas the composer recorded.
// Areas that name no picture (cells a stopped build did not reach) get no link. An area
// without its number counts from 1 in the order given.
GalleryPage galleryPageFor(const QString &imagePath, QSize sheetSize, const MapAreas &mapAreas);

// One UTF-8 HTML5 file with its style and viewer inside: the sheet scaled to the window's
// width, each thumbnail a link in percent of the sheet; on a narrow screen a grid of cells
// instead, each showing its part of the sheet image with number and caption as text. Every
// cell has a pick mark; a bar counts the picks and copies them, and a viewer opens the links
// (a clip in a video element with its controls; a page without clips has no part of it). The
// manifest goes in a script element of a type no browser runs (GalleryManifestStart), each
// "</" written "<\/" so that nothing in it can close the element.
QByteArray galleryPageBytes(const GalleryPage &page);
inline constexpr QByteArrayView GalleryManifestStart(
    "<script type=\"application/rdf+xml\" id=\"manifest\">\n");
