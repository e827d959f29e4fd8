/*
 * Parks each sheet's raw pixels in a temporary file of its own and rebuilds the image on request
 * from the size and format remembered beside the file.
 */
#include "output/keptsheets.h"

#include "platform/privatetemp.h"
#include "platform/usererror.h"

#include <QTemporaryFile>

namespace {

UserError keptSheetError(const QTemporaryFile &file)
{
    return UserError(
        QStringLiteral("Cannot keep the sheet in %1: %2").arg(file.fileName(), file.errorString()));
}

} // namespace

void KeptSheets::append(const QImage &sheet)
{
    auto file = std::make_shared<QTemporaryFile>(
        privateTempFolder() + QStringLiteral("/sheet-XXXXXX.pixels"));
    if (!file->open())
        throw keptSheetError(*file);
    // The pixels as they lie in memory, row padding and all, so reading back is one copy.
    const qint64 bytes = qint64(sheet.sizeInBytes());
    // The flush forces buffered bytes out, so a full disk fails here and not when the sheet is
    // read back.
    if (file->write(reinterpret_cast<const char *>(sheet.constBits()), bytes) != bytes
        || !file->flush())
        throw keptSheetError(*file);
    m_sheets.push_back({ std::move(file), sheet.size(), sheet.format() });
}

QImage KeptSheets::sheet(int index) const
{
    const Kept &kept = m_sheets.at(size_t(index));
    // The read fits only if a new image of this size and format has the row padding of the
    // appended one.
    QImage image(kept.size, kept.format);
    if (image.isNull())
        throw UserError(QStringLiteral("Not enough memory to show the sheet"));
    const qint64 bytes = qint64(image.sizeInBytes());
    if (!kept.file->seek(0)
        || kept.file->read(reinterpret_cast<char *>(image.bits()), bytes) != bytes)
        throw keptSheetError(*kept.file);
    return image;
}
