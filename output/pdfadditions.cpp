/*
 * Opens a finished PDF with qpdf, adds link annotations to its pages, attaches the files and
 * writes the result to a second path. The changes are made in memory and reach the disk in the one
 * write at the end. Since qpdf fetches objects from source as it needs them, source has to stay in
 * place until that write is done, and target must be a different file.
 */
#include "output/pdfadditions.h"

#include "platform/usererror.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace {

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QPDFObjectHandle linkAnnotation(const PdfLink &link, double pageHeight)
{
    QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
    action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
    action.replaceKey("/URI", QPDFObjectHandle::newString(utf8(link.uri)));
    QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
    annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
    // PDF's y runs up from the bottom of the page.
    annotation.replaceKey("/Rect",
        QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(link.rect.left(),
            pageHeight - link.rect.bottom(), link.rect.right(), pageHeight - link.rect.top())));
    // A width of 0 keeps viewers from drawing the default one-point frame round the link.
    annotation.replaceKey("/Border", QPDFObjectHandle::parse("[0 0 0]"));
    annotation.replaceKey("/A", action);
    return annotation;
}

} // namespace

void writePdfWithAdditions(const QString &source, const QString &target,
    const QList<PdfLink> &links, const QList<PdfEmbeddedFile> &files)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(source).constData());
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        for (const PdfLink &link : links) {
            // A link to a page the document does not have is dropped without an error.
            if (link.page < 0 || size_t(link.page) >= pages.size())
                continue;
            QPDFObjectHandle page = pages.at(size_t(link.page)).getObjectHandle();
            const QPDFObjectHandle::Rectangle box = page.getKey("/MediaBox").getArrayAsRectangle();
            QPDFObjectHandle annotations = page.getKey("/Annots");
            // The first link on a page creates the array. Handles share the object they point to,
            // so items appended after replaceKey still end up in the page.
            if (!annotations.isArray()) {
                annotations = QPDFObjectHandle::newArray();
                page.replaceKey("/Annots", annotations);
            }
            // The page height turns the rectangle over: on a page 842 points high, one from 100 to
            // 150 below the top gets y from 692 to 742.
            annotations.appendItem(
                pdf.makeIndirectObject(linkAnnotation(link, box.ury - box.lly)));
        }
        QPDFEmbeddedFileDocumentHelper embedded(pdf);
        for (const PdfEmbeddedFile &file : files) {
            QPDFEFStreamObjectHelper stream =
                QPDFEFStreamObjectHelper::createEFStream(pdf, file.data.toStdString());
            if (!file.mimeType.isEmpty())
                stream.setSubtype(utf8(file.mimeType));
            // The name is also the key, so of two files with the same name the later one replaces
            // the earlier.
            embedded.replaceEmbeddedFile(utf8(file.name),
                QPDFFileSpecObjectHelper::createFileSpec(pdf, utf8(file.name), stream));
        }
        // The same pages give the same file: the time of writing is left out.
        if (QPDFObjectHandle info = pdf.getTrailer().getKey("/Info"); info.isDictionary())
            info.removeKey("/CreationDate");
        QPDFWriter writer(pdf, QFile::encodeName(target).constData());
        // Streams stay as cairo wrote them, and the files as given.
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        // The ID is then computed from the content instead of the time of writing, which would
        // differ from run to run.
        writer.setDeterministicID(true);
        writer.write();
    } catch (const std::exception &error) {
        throw UserError(QStringLiteral("Cannot write %1: %2")
                            .arg(target, QString::fromLocal8Bit(error.what())));
    }
}
