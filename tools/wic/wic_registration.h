// The registry entries of the QGF codec: those that make the Windows Imaging Component find
// the decoder (its class, the decoder category's entry, its pattern, container format, file
// extension and MIME type) and those that make Explorer use the system's own photo
// thumbnail provider and preview handler for .qgf files, on the decoder. Written and removed
// from one table, so that unregistering removes exactly what registering wrote.
#pragma once

#include <windows.h>

// Writes every entry, naming `modulePath` as the decoder's DLL, into the registry view of the
// process's own width (a 32-bit DLL registers in the 32-bit view of a 64-bit Windows).
HRESULT RegisterQgfCodec(const char* modulePath);

// Removes every value of the table, and every key of the codec's own once it is empty; the
// system's keys (the decoder category, KindMap) stay, whatever else they hold.
HRESULT UnregisterQgfCodec();
