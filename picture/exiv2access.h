#pragma once

// exiv2 as the picture readers share it: set up once for many threads, and given files as
// mapped bytes only.

#include <QFile>

#include <memory>

// exiv2 0.27 still declares its owning pointers as std::auto_ptr; the code never names them,
// so only the declarations need quieting.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/basicio.hpp>
#include <exiv2/error.hpp>
#include <exiv2/exif.hpp>
#include <exiv2/image.hpp>
#include <exiv2/iptc.hpp>
#include <exiv2/value.hpp>
#include <exiv2/xmp_exiv2.hpp>
#pragma GCC diagnostic pop

// Sets up the XMP toolkit, with a lock, and silences exiv2's own messages; cheap after the first
// call. Call it before any other use of exiv2.
void prepareExiv2();

// The file handed to exiv2 as mapped bytes: given a name, exiv2 would fetch one that looks like
// a URL and read standard input for "-". Its memory reader keeps the mapping uncopied; file
// must outlive the image. An empty pointer when the file cannot be mapped.
std::unique_ptr<Exiv2::Image> openMapped(QFile &file);
