// qgf png and qgf make: a QGF file and its PNG file differ only in their first 16 bytes,
// so each direction copies the stream and replaces those bytes, without decoding.
#pragma once

#include "tools/qgf/job_plan.h"

// The QGF file of a PNG file: "QueltGF", nine zero bytes, then the PNG from byte 16 on.
// Refuses a file that is not a PNG whose first chunk is a 13-byte IHDR.
bool MakeQgf(const Job& job);

// The PNG file of a QGF file: the signature and the IHDR chunk's length and type in place
// of the header. Refuses a file without the magic.
bool RestorePng(const Job& job);
