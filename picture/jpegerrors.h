#pragma once

// The error handling that libjpeg's decoder and encoder share; only jpegcodec.cpp and
// jpegencoder.cpp include it.

#include <csetjmp>
#include <cstdio>

// jpeglib.h expects FILE and size_t to be declared already.
#include <jerror.h>
#include <jpeglib.h>

namespace jpegerrors {

// libjpeg ends a fatal error by calling error_exit, which must not return. Ours longjmps back
// to the function that set the jump (the decoder's or the encoder's); only C frames and the plain
// data of the helpers they call lie between, so nothing is skipped that would need destroying. The
// C++ caller throws afterwards.
struct ErrorManager
{
    jpeg_error_mgr pub; // first, so that libjpeg's pointer is also ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char firstWarning[JMSG_LENGTH_MAX]; // empty until libjpeg warns of damaged data
};

// Progressive and multi-scan files keep every coefficient of the picture while they are read:
// about 2 bytes a sample, so a few hundred bytes can claim gigabytes. Past this budget libjpeg
// asks for a backing store, which it has none of, and the file fails instead.
inline constexpr long WorkingMemoryMegabytes = 512;

inline void jumpBack(j_common_ptr cinfo)
{
    auto *errors = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
        std::snprintf(errors->message, sizeof errors->message,
            "decoding would need more than %ld MB of working memory", WorkingMemoryMegabytes);
    } else {
        (*cinfo->err->format_message)(cinfo, errors->message);
    }
    std::longjmp(errors->jump, 1);
}

// Warnings (corrupt data, premature end of data) are not failures: libjpeg pads what is missing
// and goes on. They would otherwise be printed on standard error; the first is kept, as it
// tells a picture that decoded only in part. Trace messages are dropped.
inline void keepFirstWarning(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    auto *errors = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (cinfo->err->num_warnings++ == 0)
        (*cinfo->err->format_message)(cinfo, errors->firstWarning);
}

inline void initErrors(ErrorManager *errors)
{
    jpeg_std_error(&errors->pub);
    errors->pub.error_exit = jumpBack;
    errors->pub.emit_message = keepFirstWarning;
    errors->message[0] = '\0';
    errors->firstWarning[0] = '\0';
}

} // namespace jpegerrors
