// The commands that decode with the viewer's loader: qgf bmp and qgf info. Each works on
// the one global surface, so a process converts one image at a time.
#pragma once

#include "tools/qgf/info_line.h"
#include "tools/qgf/job_plan.h"

// Decodes the QGF file and writes it with the viewer's own BMP writer.
bool ConvertToBmp(const Job& job);

// Prints the file's line: path, width, height, bit depth, colour type, interlace, "ok" or
// the error of decoding it, then the facts of its chunks (tools/qgf/info_line.h), as text
// separated by tabs or as JSON.
bool ShowInfo(const Job& job);

// ShowInfo with the line as one JSON object (info --json).
bool ShowInfoAsJson(const Job& job);
