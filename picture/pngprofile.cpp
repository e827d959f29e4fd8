#include "picture/pngprofile.h"

#include <QFile>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <png.h>

namespace {

// libpng ends a fatal error with a longjmp back to readProfile(), which sets the jump; only
// libpng's C frames and readFromFile(), which holds nothing that needs destroying, lie between.
void stopReading(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings (an unusual profile, a damaged ancillary chunk) would go to standard error.
void keepQuiet(png_structp, png_const_charp)
{
}

void readFromFile(png_structp png, png_bytep data, png_size_t length)
{
    auto *file = static_cast<QFile *>(png_get_io_ptr(png));
    if (file->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "unexpected end of file");
}

// What readProfile() answers: plain data only (see stopReading).
struct ProfileJob
{
    QFile *file = nullptr;
    png_bytep profile = nullptr; // owned by libpng's info structure until copied
    png_uint_32 size = 0;
    unsigned char *copy = nullptr; // malloc'd; the caller frees it
};

// Reads the chunks before the picture's data, where iCCP must stand.
void readProfile(ProfileJob *job)
{
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stopReading, keepQuiet);
    if (!png)
        return;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return;
    }
    png_set_read_fn(png, job->file, readFromFile);
    png_read_info(png, info);
    png_charp name = nullptr;
    int compression = 0;
    if (png_get_iCCP(png, info, &name, &compression, &job->profile, &job->size) == PNG_INFO_iCCP
        && job->profile && job->size > 0) {
        job->copy = static_cast<unsigned char *>(std::malloc(job->size));
        if (job->copy)
            std::memcpy(job->copy, job->profile, job->size);
    }
    png_destroy_read_struct(&png, &info, nullptr);
}

} // namespace

QByteArray readPngIccProfile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    ProfileJob job;
    job.file = &file;
    readProfile(&job);
    const std::unique_ptr<unsigned char, decltype(&std::free)> copy(job.copy, &std::free);
    if (!copy)
        return {};
    return QByteArray(reinterpret_cast<const char *>(copy.get()), qsizetype(job.size));
}
