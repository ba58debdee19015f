// The open and save dialogs of COMDLG32, with the record as the core's request gives it.
#pragma once

#include <windows.h>
// After <windows.h>, which it needs.
#include <commdlg.h>

#include <cstddef>

#include "port/platform_window.h"

// The size of the record without the fields that later versions of the system added, as
// the program gives it: the dialogs of every version take it.
inline constexpr DWORD kFileDialogRecordSize = 76;
static_assert(kFileDialogRecordSize ==
              offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(OPENFILENAMEA::lpTemplateName));

// The record of the request: every field it does not name is zero or none.
void FillFileDialogRecord(const FileDialogRequest* request, OPENFILENAMEA* record);
