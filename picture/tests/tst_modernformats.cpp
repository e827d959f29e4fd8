/*
 * Builds small pictures of known colours in modern formats, loads them through Picture and
 * compares sizes and colours with what was drawn. Fixtures are made at run time in one temporary
 * folder: WebP by Qt, DNG byte by byte, HEIF by libheif or heif-enc, AVIF by heif-enc, JPEG XL by
 * cjxl. Sizes are asked for twice in most tests, from a loaded Picture and from readPictureSize,
 * and both must agree. Colours also tell which source was decoded, since previews can be green
 * while the raw data is red and blue. Where heif-enc or cjxl is missing, the rows that need it are
 * skipped or left out.
 */
#include "picture/picture.h"
#include "picture/rawdecoder.h"
#include "platform/usererror.h"
#include "testsupport/dngbytes.h"
#include "testsupport/filebytes.h"
#include "testsupport/formatbytes.h"
#include "testsupport/manythreads.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <libheif/heif.h>
#include <memory>

// WebP, HEIF, AVIF, JPEG XL and camera raw files through Picture, as the engine uses them.
class TestModernFormats : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: loads_data fills a table and loads then runs once per row,
    // reading its columns with QFETCH. A renamed test needs its _data slot renamed with it, or it
    // runs without data.
    void loads_data();
    void loads();
    void refusesDamagedFiles_data();
    void refusesDamagedFiles();
    void rawChoosesPreviewOrDevelopment_data();
    void rawChoosesPreviewOrDevelopment();
    void rawOrientation_data();
    void rawOrientation();
    void jpegXlOrientation_data();
    void jpegXlOrientation();
    void heifTransformsAreApplied_data();
    void heifTransformsAreApplied();
    void heifThumbnailServesSmallTargets_data();
    void heifThumbnailServesSmallTargets();
    void decodesOnSeveralThreadsAtOnce();

private:
    // Makes fileName in the temporary folder by the recipe (see loads_data); empty when the
    // tool it needs is missing.
    QString make(const QString &fileName, const QString &recipe, const QImage &picture);

    // All the tests write here, so file names must not clash between rows that expect different
    // contents: make() takes a file that is already there and not empty for the result of its
    // tool.
    QTemporaryDir m_dir;
};

namespace {

// Red and blue fill the halves of the test pictures. Green marks an embedded preview, and has no
// red or blue in it, so a sample cannot be mistaken for raw data.
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Green(0, 160, 0);

// The start that the text of a UserError must have. The path is written with the platform's
// separators, as the message shows it.
QString cannotReadPrefix(const QString &path)
{
    return QStringLiteral("Cannot read %1: ").arg(QDir::toNativeSeparators(path));
}

// Red left, blue right, with a transparent band at the top when alpha is asked for.
QImage halves(QSize size, bool alpha = false)
{
    // The band covers a quarter of the height: rows 0 to 7 of 32. loads() relies on this when it
    // samples row 2 inside the band and row 24 below it.
    QImage image = redBlueHalves(size);
    if (alpha) {
        // Converted only when alpha is asked for, as loads() also checks that a picture without
        // transparency comes back without an alpha channel.
        image.convertTo(QImage::Format_ARGB32);
        QPainter painter(&image);
        // Source mode replaces the pixels. In the default mode, painting a fully transparent
        // colour would leave the red and blue as they were.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, size.width(), size.height() / 4, Qt::transparent);
    }
    return image;
}

QByteArray jpegOf(const QImage &image)
{
    // Quality 95 keeps flat colours close enough for the narrow tolerance of 8 that the preview
    // rows use.
    return encodedPicture(image.convertToFormat(QImage::Format_RGB888), "JPEG", 95);
}

// A DNG whose raw data shows picture; the preview, when previewSize is valid, is filled green,
// so that the colours tell which of the two was decoded.
QByteArray dngWithPreview(const QImage &picture, QSize previewSize, int orientation = 1)
{
    // An invalid previewSize, such as QSize(), gives empty preview bytes, and dngFile then gets no
    // preview to embed.
    const QByteArray preview =
        previewSize.isValid() ? jpegOf(filledPicture(previewSize, Green)) : QByteArray();
    return dngFile(picture, preview, previewSize, orientation);
}

// A JPEG whose Exif block holds only the orientation tag.
QByteArray jpegWithOrientation(const QImage &picture, int orientation)
{
    // A big-endian TIFF: the header points to a directory at offset 8 with one entry, tag 0x112 of
    // type SHORT. The value takes the first two bytes of its four-byte field, hence the be16(0)
    // after it, and the last be32(0) says that no directory follows.
    const QByteArray tiff = QByteArray("MM") + be16(42) + be32(8) + be16(1) + be16(0x112) + be16(3)
        + be32(1) + be16(orientation) + be16(0) + be32(0);
    // The length is given because the text holds zero bytes: without it the array would end after
    // "Exif".
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    const QByteArray jpeg = jpegOf(picture);
    // The segment goes right behind the two-byte start marker of the JPEG. Its length field counts
    // itself but not the ff e1 marker: 6 + 26 bytes of Exif give 34.
    return jpeg.left(2) + QByteArray("\xff\xe1", 2) + be16(int(exif.size()) + 2) + exif
        + jpeg.mid(2);
}

// Four quadrants of four colours, 64 x 32, so that every turn and mirror shows.
QImage quadrants()
{
    // Two halves would not do here: red left and blue right look the same after a top to bottom
    // mirror.
    QImage image(64, 32, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 32, 16, QColor(220, 30, 30));
    painter.fillRect(32, 0, 32, 16, QColor(30, 200, 30));
    painter.fillRect(0, 16, 32, 16, QColor(30, 30, 220));
    painter.fillRect(32, 16, 32, 16, QColor(240, 240, 240));
    return image;
}

// The picture as a viewer shows it, by the EXIF meaning of the value.
QImage turned(const QImage &image, int orientation)
{
    // The expected picture is computed with Qt alone, so it does not depend on the code under
    // test. Values 5 to 8 include a quarter turn and swap the sides, 64 x 32 becoming 32 x 64.
    const QImage clockwise = image.transformed(QTransform().rotate(90));
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        // A clockwise turn takes the top left corner to the top right, and the mirror brings it
        // back to the top left: together they swap rows and columns. Case 7 mirrors the other way,
        // so that the top left corner ends at the bottom right.
        return clockwise.mirrored(true, false);
    case 6:
        return clockwise;
    case 7:
        return clockwise.mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

// A HEIF file whose boxes turn the picture by the EXIF orientation value, written by libheif.
bool writeHeif(const QString &path, const QImage &picture, int orientation)
{
    // Each libheif object gets an owner with its release function, so that the early returns below
    // free what was made so far.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(
        heif_context_alloc(), &heif_context_free);
    heif_encoder *encoder = nullptr;
    // A code other than zero is an error, for instance when libheif has no HEVC encoder. The
    // caller's QVERIFY then fails rather than skips.
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code)
        return false;
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoderOwner(
        encoder, &heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder, 95);
    // Full colour resolution: with reduced chroma, the colours would mix along the edges of the
    // quadrants.
    heif_encoder_set_parameter(encoder, "chroma", "444");
    heif_image *image = nullptr;
    if (heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB,
            heif_chroma_interleaved_RGB, &image)
            .code)
        return false;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> imageOwner(
        image, &heif_image_release);
    // The plane has to be added before its pixels can be asked for. It holds red, green and blue
    // interleaved, 8 bits each.
    heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), 8);
    int stride = 0;
    uint8_t *pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // Copied row by row because the two images may pad their rows differently. A row has 64 * 3 =
    // 192 bytes of pixels, while stride and QImage's own row length can be larger.
    for (int y = 0; y < rgb.height(); ++y)
        memcpy(pixels + y * stride, rgb.constScanLine(y), size_t(rgb.width() * 3));
    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), &heif_encoding_options_free);
    // libheif numbers its orientations like EXIF, 1 to 8, so the value can be cast as it is.
    options->image_orientation = heif_orientation(orientation);
    // The file is written only after the picture was encoded, as && stops at the first failure.
    return heif_context_encode_image(context.get(), image, encoder, options.get(), nullptr).code
        == heif_error_Ok
        && heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code
        == heif_error_Ok;
}

} // namespace

QString TestModernFormats::make(
    const QString &fileName, const QString &recipe, const QImage &picture)
{
    // The extension in fileName matters beyond the name: the tools are given this path as their
    // output, and the tests load the picture by it.
    const QString path = m_dir.filePath(fileName);
    // The recipes compared by name are made in this process and need no tool. Anything else is
    // taken for a command line.
    if (recipe == QLatin1String("qt webp")) {
        return writeFileBytes(path, encodedPicture(picture, "WEBP", 100)) ? path : QString();
    }
    if (recipe == QLatin1String("dng")) {
        // The preview is the picture itself, as a camera writes it.
        return writeFileBytes(path, dngFile(picture, jpegOf(picture), picture.size(), 1))
            ? path
            : QString();
    }
    if (recipe == QLatin1String("dng without preview")) {
        return writeFileBytes(path, dngFile(picture, {}, {}, 1)) ? path : QString();
    }
    // The tools read a PNG, stored beside the result under the full name plus .png, such as
    // a.heic.png, so that it cannot overwrite the fixture.
    const QString png = path + QStringLiteral(".png");
    if (!picture.save(png))
        return {};
    // Split at the spaces before the paths are filled in, so a temporary folder with a space in
    // its name still makes one argument. "cjxl %in %out -d 0" gives the program cjxl and four
    // arguments.
    QStringList arguments = recipe.split(QLatin1Char(' '));
    const QString program = QStandardPaths::findExecutable(arguments.takeFirst());
    if (program.isEmpty())
        return {};
    for (QString &argument : arguments)
        argument.replace(QLatin1String("%in"), png).replace(QLatin1String("%out"), path);
    QProcess process;
    process.start(program, arguments);
    // A tool gets one minute. Failure only leaves a warning in the log here; whether there is a
    // fixture is decided by the file below.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    // The size is 0 for a missing file as well as for an empty one, so both give the empty string
    // that callers take as a reason to skip.
    return QFileInfo(path).size() > 0 ? path : QString();
}

void TestModernFormats::loads_data()
{
    QTest::addColumn<QString>("fileName");
    // "qt webp", "dng", "dng without preview", or a tool and its arguments (%in: a PNG of the
    // picture, %out: the file).
    QTest::addColumn<QString>("recipe");
    // With alpha, halves() adds the transparent band, and the loaded picture must have an alpha
    // channel.
    QTest::addColumn<bool>("alpha");
    // How far a colour may lie from the pure one. It is 0 for cjxl at distance 0, which is
    // lossless, and grows with the loss of the other ways.
    QTest::addColumn<int>("tolerance");

    QTest::newRow("webp") << "a.webp"
                          << "qt webp" << false << 8;
    QTest::newRow("webp with alpha on white") << "alpha.webp"
                                              << "qt webp" << true << 8;
    QTest::newRow("heic") << "a.heic"
                          << "heif-enc -q 95 -o %out %in" << false << 24;
    // The same recipe as for a.heic: these two rows are about the extension, in capitals here and
    // as .hif below.
    QTest::newRow("heif in capitals") << "A.HEIF"
                                      << "heif-enc -q 95 -o %out %in" << false << 24;
    QTest::newRow("hif") << "a.hif"
                         << "heif-enc -q 95 -o %out %in" << false << 24;
    QTest::newRow("heic with alpha on white") << "alpha.heic"
                                              << "heif-enc -q 95 -o %out %in" << true << 24;
    QTest::newRow("avif") << "a.avif"
                          << "heif-enc -A -p chroma=422 -q 95 -o %out %in" << false << 32;
    QTest::newRow("jxl") << "a.jxl"
                         << "cjxl %in %out -d 0" << false << 0;
    QTest::newRow("jxl with alpha on white") << "alpha.jxl"
                                             << "cjxl %in %out -d 0" << true << 0;
    QTest::newRow("dng preview") << "a.dng"
                                 << "dng" << false << 8;
    // The widest tolerance: without a preview the colours come from developing the raw data, which
    // does not give back the pure red and blue.
    QTest::newRow("dng developed") << "b.dng"
                                   << "dng without preview" << false << 80;
}

void TestModernFormats::loads()
{
    QFETCH(QString, fileName);
    QFETCH(QString, recipe);
    QFETCH(bool, alpha);
    QFETCH(int, tolerance);

    const QSize size(64, 32); // LibRaw refuses raw pictures under 22 pixels a side
    const QString path = make(fileName, recipe, halves(size, alpha));
    // A missing tool skips the row instead of failing it, so the tests can run on a machine
    // without heif-enc or cjxl.
    if (path.isEmpty())
        QSKIP(qPrintable(QStringLiteral("cannot make the fixture: %1").arg(recipe)));

    const Picture picture = Picture::load(path);
    QCOMPARE(picture.kind(), PictureKind::Raster);
    QCOMPARE(QSize(picture.width(), picture.height()), size);
    // The size read without a Picture has to be the same as the one the loaded Picture reports.
    QCOMPARE(readPictureSize(path), size);
    const QImage image = picture.toImage();
    QCOMPARE(image.size(), size);
    QCOMPARE(image.hasAlphaChannel(), alpha);
    // As the thumbnail and the copy take it: transparent parts on white.
    QImage flat(image.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white has to be laid down before the picture is
    // drawn over it.
    flat.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so flat can be read right after.
    QPainter(&flat).drawImage(0, 0, image);
    // Samples well inside each half, 24 pixels from the border at x = 32, and below the
    // transparent band, where lossy coding disturbs the flat colour least.
    const QColor left = flat.pixelColor(8, 24);
    const QColor right = flat.pixelColor(56, 24);
    QVERIFY2(coloursNear(left, Red, tolerance), qPrintable(describeColour(left)));
    QVERIFY2(coloursNear(right, Blue, tolerance), qPrintable(describeColour(right)));
    if (alpha) {
        const QColor top = flat.pixelColor(8, 2);
        QVERIFY2(coloursNear(top, Qt::white, tolerance), qPrintable(describeColour(top)));
    }
}

void TestModernFormats::refusesDamagedFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("recipe"); // as in loads_data, or "png" for a PNG's bytes
    QTest::addColumn<QString>("damage"); // "cut": the first third only; "huge": a claimed size
    QTest::addColumn<QString>("reason"); // expected in the message, or empty: any reason

    QTest::newRow("webp cut") << "cut.webp"
                              << "qt webp"
                              << "cut"
                              << "";
    // A sound PNG under another format's name must be refused, not quietly opened as a PNG. The
    // heic, jxl and nef rows ask the same of their formats.
    QTest::newRow("png named webp") << "png.webp"
                                    << "png"
                                    << ""
                                    << "";
    QTest::newRow("heic cut") << "cut.heic"
                              << "heif-enc -q 95 -o %out %in"
                              << "cut"
                              << "";
    QTest::newRow("png named heic") << "png.heic"
                                    << "png"
                                    << ""
                                    << "";
    QTest::newRow("avif cut") << "cut.avif"
                              << "heif-enc -A -p chroma=422 -q 95 -o %out %in"
                              << "cut"
                              << "";
    QTest::newRow("jxl cut") << "cut.jxl"
                             << "cjxl %in %out -d 0"
                             << "cut"
                             << "";
    QTest::newRow("png named jxl") << "png.jxl"
                                   << "png"
                                   << ""
                                   << "not a JPEG XL file";
    QTest::newRow("dng cut") << "cut.dng"
                             << "dng"
                             << "cut"
                             << "";
    QTest::newRow("png named nef") << "png.nef"
                                   << "png"
                                   << ""
                                   << "";
    // Only the claim is large, 400 million pixels; the file itself stays small. The refusal has to
    // name the size as its reason.
    QTest::newRow("dng claims 20000 x 20000") << "huge.dng"
                                              << "dng"
                                              << "huge"
                                              << "picture too large";
}

void TestModernFormats::refusesDamagedFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QString, recipe);
    QFETCH(QString, damage);
    QFETCH(QString, reason);

    const QImage picture = halves(QSize(64, 32));
    QString path;
    if (recipe == QLatin1String("png")) {
        path = m_dir.filePath(fileName);
        QVERIFY(writeFileBytes(path, encodedPicture(picture, "PNG")));
    } else if (damage == QLatin1String("huge")) {
        path = m_dir.filePath(fileName);
        // Made without a preview, so the search below works on a file with no embedded JPEG in it.
        QByteArray bytes = dngFile(picture, {}, {}, 1);
        // The raw directory's width and height, the first two LONG values after its
        // NewSubfileType entry.
        const qsizetype width = bytes.indexOf(QByteArray("\x00\x01\x04\x00\x01\x00\x00\x00", 8));
        // width is the offset of the directory entry, not a number of pixels. The bytes searched
        // for are its tag 0x100, type 4 and count 1 in little-endian order; -1 would mean that
        // dngFile lays out its directory differently.
        QVERIFY(width > 0);
        // An entry is 12 bytes long: tag 2, type 2, count 4, value 4. The value therefore starts 8
        // bytes in, and the next entry, the height, 12 bytes further on.
        bytes.replace(width + 8, 4, le32(20000));
        bytes.replace(width + 12 + 8, 4, le32(20000));
        QVERIFY(writeFileBytes(path, bytes));
    } else {
        path = make(fileName, recipe, picture);
        if (path.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot make the fixture: %1").arg(recipe)));
        // All the bytes are read before the file is opened for writing, so it can be cut in place.
        if (damage == QLatin1String("cut"))
            QVERIFY(writeFileBytes(path, readFileBytes(path).left(QFileInfo(path).size() / 3)));
    }

    // The QFAIL and QVERIFY2 inside return from this lambda only, so after a failed first attempt
    // the test still goes on to the second one.
    const auto verifyRefused = [&](auto &&attempt) {
        try {
            attempt();
            // Reached only when attempt() threw nothing. An exception of another type than
            // UserError is not caught here and fails the test too.
            QFAIL("a damaged file was accepted");
        } catch (const UserError &error) {
            QVERIFY2(error.text().startsWith(cannotReadPrefix(path)), qPrintable(error.text()));
            // At least three characters must follow the prefix, so a message that ends without a
            // reason does not pass.
            QVERIFY2(
                error.text().size() > cannotReadPrefix(path).size() + 2, qPrintable(error.text()));
            QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
        }
    };
    // Loading and decoding count as one attempt: a format may notice the damage when the file is
    // opened or only when its pixels are decoded.
    verifyRefused([&] { Picture::load(path).toImage(); });
    if (damage != QLatin1String("cut")) // a cut file may still hold its whole header
        verifyRefused([&] { readPictureSize(path); });
}

void TestModernFormats::rawChoosesPreviewOrDevelopment_data()
{
    QTest::addColumn<QSize>("previewSize"); // invalid: none
    QTest::addColumn<QSize>("target"); // invalid: none set
    QTest::addColumn<bool>("fromPreview");
    QTest::addColumn<QSize>("decoded");

    // QSize() is -1 x -1 and so invalid, which stands for "no preview" in the first column and "no
    // target" in the second.
    const QSize none;
    QTest::newRow("full-size preview, no target") << QSize(64, 32) << none << true << QSize(64, 32);
    QTest::newRow("preview larger than the picture, no target: the picture's size")
        << QSize(66, 33) << none << true << QSize(64, 32);
    // A JPEG preview can be decoded at a reduced scale: 64 x 32 at one eighth is exactly the 8 x 4
    // asked for.
    QTest::newRow("full-size preview, an eighth")
        << QSize(64, 32) << QSize(8, 4) << true << QSize(8, 4);
    // One eighth would give 8 x 4, less than 15 x 7, so the next step up, a quarter, is expected:
    // 16 x 8. The result may exceed the target but not fall short of it.
    QTest::newRow("full-size preview, a bit over a quarter")
        << QSize(64, 32) << QSize(15, 7) << true << QSize(16, 8);
    QTest::newRow("small preview serves a smaller target")
        << QSize(32, 16) << QSize(30, 15) << true << QSize(32, 16);
    QTest::newRow("small preview for the same target")
        << QSize(32, 16) << QSize(32, 16) << true << QSize(32, 16);
    // One row too many rules out both the 32 x 16 preview and the half-size development of 32 x
    // 16, which leaves the full 64 x 32.
    QTest::newRow("small preview, larger target: full development")
        << QSize(32, 16) << QSize(32, 17) << false << QSize(64, 32);
    // Half-size development gives 64 / 2 x 32 / 2 = 32 x 16, just enough for this target, while
    // the 16 x 8 preview is too small.
    QTest::newRow("smaller preview, target up to half: half-size development")
        << QSize(16, 8) << QSize(32, 16) << false << QSize(32, 16);
    QTest::newRow("small preview, no target: full development")
        << QSize(32, 16) << none << false << QSize(64, 32);
    // The preview is large enough, but 4:3 against the picture's 2:1, so it must not stand in for
    // it. Half-size development serves the small target instead.
    QTest::newRow("preview of other proportions")
        << QSize(64, 48) << QSize(8, 4) << false << QSize(32, 16);
    // 63 x 32 still passes as the same proportions. One eighth of 63 is 7.875, under the 8 asked
    // for, so a quarter is expected: 15.75 x 8, rounded up to 16 x 8.
    QTest::newRow("preview rounded by a pixel")
        << QSize(63, 32) << QSize(8, 4) << true << QSize(16, 8);
    QTest::newRow("no preview, more than half") << none << QSize(40, 20) << false << QSize(64, 32);
}

void TestModernFormats::rawChoosesPreviewOrDevelopment()
{
    QFETCH(QSize, previewSize);
    QFETCH(QSize, target);
    QFETCH(bool, fromPreview);
    QFETCH(QSize, decoded);

    const QString path = m_dir.filePath(QStringLiteral("choice.dng"));
    // Each row writes the same file anew, with the same red and blue raw data and only the preview
    // changed.
    QVERIFY(writeFileBytes(path, dngWithPreview(halves(QSize(64, 32)), previewSize)));
    Picture picture = Picture::load(path);
    // The reported size is that of the raw picture, whatever the size of the preview and before a
    // target is set.
    QCOMPARE(QSize(picture.width(), picture.height()), QSize(64, 32));
    if (target.isValid())
        picture.setTargetSize(target.width(), target.height());
    const QImage image = picture.toImage();
    QCOMPARE(image.size(), decoded);
    // The point is given as a share of the size, since the decoded size differs by row: (1, 2) at
    // 8 x 4 and (8, 16) at 64 x 32. It lies in the left half, red in the raw data and green in the
    // preview.
    const QColor left = image.pixelColor(image.width() / 8, image.height() / 2);
    if (fromPreview) {
        QVERIFY2(coloursNear(left, Green, 8), qPrintable(describeColour(left)));
    } else {
        // Development shifts the colours, so only a clear lead of red is asked for. A green
        // preview could not pass.
        QVERIFY2(left.red() > 2 * left.green() && left.red() > 2 * left.blue(),
            qPrintable(describeColour(left)));
    }
}

void TestModernFormats::rawOrientation_data()
{
    QTest::addColumn<int>("orientation");
    for (int value = 1; value <= 8; ++value)
        QTest::addRow("orientation %d", value) << value;
}

void TestModernFormats::rawOrientation()
{
    QFETCH(int, orientation);
    const QString path = m_dir.filePath(QStringLiteral("turned %1.dng").arg(orientation));
    const QSize stored(64, 32);
    QVERIFY(writeFileBytes(path, dngWithPreview(halves(stored), stored, orientation)));

    // Values 5 to 8 contain a quarter turn, so the upright picture is 32 x 64.
    const QSize upright = orientation >= 5 ? stored.transposed() : stored;
    // With true the file's value is reported, with false it is 1 whatever the file says, which
    // leaves nothing to turn.
    QCOMPARE(openRawPicture(path, true).orientation, orientation);
    QCOMPARE(openRawPicture(path, false).orientation, 1);
    const Picture picture = Picture::load(path);
    QCOMPARE(QSize(picture.width(), picture.height()), upright);
    QCOMPARE(readPictureSize(path), upright);
    const Picture kept = Picture::load(path, Orientation::AsStored);
    QCOMPARE(QSize(kept.width(), kept.height()), stored);
    QCOMPARE(readPictureSize(path, Orientation::AsStored), stored);
    QCOMPARE(kept.toImage().size(), stored);

    // Developed without a preview, the pixels are as stored too, for the same turn to apply.
    const QString bare = m_dir.filePath(QStringLiteral("bare %1.dng").arg(orientation));
    QVERIFY(writeFileBytes(bare, dngWithPreview(halves(stored), QSize(), orientation)));
    const QImage developed = Picture::load(bare, Orientation::AsStored).toImage();
    QCOMPARE(developed.size(), stored);
    // The colours are needed as well as the size: a half turn or a mirror keeps 64 x 32 but would
    // put blue on the left.
    const QColor left = developed.pixelColor(4, 16);
    QVERIFY2(left.red() > 2 * left.blue(), qPrintable(describeColour(left)));
    const QColor right = developed.pixelColor(60, 16);
    QVERIFY2(right.blue() > 2 * right.red(), qPrintable(describeColour(right)));
}

void TestModernFormats::jpegXlOrientation_data()
{
    QTest::addColumn<int>("orientation");
    // Values 1 and 3 keep the sides, 5, 6 and 8 swap them, so both outcomes of the size check are
    // covered.
    for (int value : { 1, 3, 5, 6, 8 })
        QTest::addRow("orientation %d", value) << value;
}

void TestModernFormats::jpegXlOrientation()
{
    QFETCH(int, orientation);
    // make() is of no use here: it hands the tool a PNG, while this test needs a JPEG that carries
    // an Exif orientation.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("cjxl"));
    if (program.isEmpty())
        QSKIP("cjxl is not installed");
    // cjxl keeps a JPEG's orientation as the JPEG XL picture's own.
    const QSize stored(64, 32);
    const QString jpeg = m_dir.filePath(QStringLiteral("turned %1.jpg").arg(orientation));
    const QString path = m_dir.filePath(QStringLiteral("turned %1.jxl").arg(orientation));
    QVERIFY(writeFileBytes(jpeg, jpegWithOrientation(halves(stored), orientation)));
    QProcess process;
    process.start(program, { jpeg, path });
    QVERIFY(process.waitForFinished(60000));
    // Once cjxl has been found, a failed run fails the test instead of skipping it.
    QCOMPARE(process.exitCode(), 0);

    const QSize upright = orientation >= 5 ? stored.transposed() : stored;
    const Picture picture = Picture::load(path);
    QCOMPARE(QSize(picture.width(), picture.height()), upright);
    QCOMPARE(readPictureSize(path), upright);
    const Picture kept = Picture::load(path, Orientation::AsStored);
    QCOMPARE(QSize(kept.width(), kept.height()), stored);
    QCOMPARE(readPictureSize(path, Orientation::AsStored), stored);
    const QImage image = kept.toImage();
    QCOMPARE(image.size(), stored);
    // For value 3 the size alone proves nothing, as a half turn keeps it; red on the left shows
    // that the pixels were not turned.
    QVERIFY2(coloursNear(image.pixelColor(8, 16), Red, 24),
        qPrintable(describeColour(image.pixelColor(8, 16))));
}

void TestModernFormats::heifTransformsAreApplied_data()
{
    QTest::addColumn<int>("orientation");
    for (int value = 1; value <= 8; ++value)
        QTest::addRow("orientation %d", value) << value;
}

void TestModernFormats::heifTransformsAreApplied()
{
    QFETCH(int, orientation);
    const QString path = m_dir.filePath(QStringLiteral("turned %1.heic").arg(orientation));
    const QImage stored = quadrants();
    QVERIFY(writeHeif(path, stored, orientation));

    const auto verifyQuadrants = [](const QImage &image, const QImage &expected) {
        QCOMPARE(image.size(), expected.size());
        // The centres of the quadrants as shares of the size, which fit both shapes: (16, 8) in a
        // 64 x 32 picture is (8, 16) in a 32 x 64 one. Away from the edges, coding does not mix
        // the colours.
        for (const QPointF at : { QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75),
                 QPointF(0.75, 0.75) }) {
            const QPoint pixel(int(at.x() * image.width()), int(at.y() * image.height()));
            const QColor actual = image.pixelColor(pixel);
            QVERIFY2(coloursNear(actual, expected.pixelColor(pixel), 24),
                qPrintable(QStringLiteral("%1 at %2, %3")
                               .arg(describeColour(actual))
                               .arg(pixel.x())
                               .arg(pixel.y())));
        }
    };
    // The file holds the quadrants as drawn plus the transform; loading it must give the same
    // picture as turning the drawing with Qt.
    const QImage upright = turned(stored, orientation);
    const Picture picture = Picture::load(path);
    QCOMPARE(QSize(picture.width(), picture.height()), upright.size());
    QCOMPARE(readPictureSize(path), upright.size());
    verifyQuadrants(picture.toImage(), upright);

    const Picture kept = Picture::load(path, Orientation::AsStored);
    verifyQuadrants(kept.toImage(), stored);
    // libheif's writer puts the turned size in the stored size's box ('ispe') of its files,
    // so the sizes read as stored hold only where there is no quarter turn.
    if (orientation <= 4) {
        QCOMPARE(QSize(kept.width(), kept.height()), stored.size());
        QCOMPARE(readPictureSize(path, Orientation::AsStored), stored.size());
    }
}

void TestModernFormats::heifThumbnailServesSmallTargets_data()
{
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QSize>("decoded");
    // The thumbnail is made at most 16 pixels wide, so the 64 x 32 picture gets one of 16 x 8. It
    // may serve a target that it covers in both directions.
    QTest::newRow("the thumbnail's own size") << QSize(16, 8) << QSize(16, 8);
    QTest::newRow("smaller than the thumbnail") << QSize(10, 5) << QSize(16, 8);
    // One side too large is enough to turn to the main picture, which is then decoded whole.
    QTest::newRow("a pixel over the thumbnail") << QSize(17, 8) << QSize(64, 32);
    QTest::newRow("no target") << QSize() << QSize(64, 32);
}

void TestModernFormats::heifThumbnailServesSmallTargets()
{
    QFETCH(QSize, target);
    QFETCH(QSize, decoded);
    const QString path = make(QStringLiteral("thumbnail.heic"),
        QStringLiteral("heif-enc -t 16 -q 95 -o %out %in"), halves(QSize(64, 32)));
    if (path.isEmpty())
        QSKIP("heif-enc is not installed");
    Picture picture = Picture::load(path);
    QCOMPARE(QSize(picture.width(), picture.height()), QSize(64, 32));
    if (target.isValid())
        picture.setTargetSize(target.width(), target.height());
    QCOMPARE(picture.toImage().size(), decoded);
}

void TestModernFormats::decodesOnSeveralThreadsAtOnce()
{
    // Worker threads decode ahead: any state shared between decoders would show as a wrong
    // picture or a crash here.
    const QImage picture = halves(QSize(96, 64));
    // A format whose tool is missing is left out of the list. The WebP and DNG files need no tool,
    // so there is work for the threads in any case.
    QStringList paths;
    for (const auto &[name, recipe] :
        { std::pair { "t.webp", "qt webp" }, std::pair { "t.heic", "heif-enc -q 90 -o %out %in" },
            std::pair { "t.avif", "heif-enc -A -p chroma=422 -q 90 -o %out %in" },
            std::pair { "t.jxl", "cjxl %in %out -d 1" }, std::pair { "t.dng", "dng" },
            std::pair { "u.dng", "dng without preview" } }) {
        const QString path = make(QString::fromLatin1(name), QString::fromLatin1(recipe), picture);
        if (!path.isEmpty())
            paths << path;
    }
    // The references are decoded one after another before the threads start. Both lists keep the
    // same order, so one index finds a path and its picture.
    QList<QImage> expected;
    for (const QString &path : paths)
        expected << Picture::load(path).toImage();

    // Compared for exact equality even with lossy formats: decoding the same bytes twice has to
    // give the same pixels.
    const ThreadedCheck found =
        checkOnThreads(int(paths.size()), 2 * int(paths.size()), [&](int i) {
            return Picture::load(paths[i]).toImage() == expected[i]
                && readPictureSize(paths[i]) == expected[i].size();
        });
    QCOMPARE(found.errors, 0);
    QCOMPARE(found.mismatches, 0);
}

// The class is declared in a source file, not a header, so the code moc generates for it has to be
// included below.
QTEST_MAIN(TestModernFormats)
#include "tst_modernformats.moc"
