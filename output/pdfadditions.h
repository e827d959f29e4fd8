#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

// What a PDF drawn by cairo 1.16 still needs, added through qpdf: link annotations (cairo's
// own come out with a damaged cross-reference table) and embedded files (a sheet's manifest).

struct PdfLink
{
    int page = 0; // from 0
    QRectF rect; // in points, from the page's top-left corner
    QString uri; // already percent-encoded
};

struct PdfEmbeddedFile
{
    QString name;
    QByteArray data; // stored uncompressed, so that a reader may find it by scanning
    QString mimeType;
};

// Writes source again at target with the links and files added; the page content is copied as it
// is. Throws UserError naming target when either cannot be read or written.
void writePdfWithAdditions(const QString &source, const QString &target,
    const QList<PdfLink> &links, const QList<PdfEmbeddedFile> &files);
