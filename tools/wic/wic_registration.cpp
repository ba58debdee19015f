/*
 * Writes the codec into the machine's registry and takes it out again. A single table lists the
 * values, and both directions walk it: registering writes each row, unregistering deletes each
 * value by its key and name. A second list names the keys that may go as well, and these are
 * removed only once they are empty. Values therefore have to go before keys, and deeper keys
 * before those above them. Both directions end by telling the shell that file associations
 * changed.
 */
#include "tools/wic/wic_registration.h"

#include <shlobj.h>

#include <cstring>
#include <string>

#include "tools/wic/wic_identity.h"

namespace {

// The decoder category, under which every WIC decoder's class is listed.
constexpr char kDecoderCategory[] = "{7ED96837-96F0-4812-B211-F13C24117ED3}";
// The shell's thumbnail handler slot, and the system's photo thumbnail provider for it.
constexpr char kThumbnailSlot[] = "{E357FCCD-A995-4576-B01F-234630154E96}";
constexpr char kPhotoThumbnailProvider[] = "{C7657C4A-9F68-40fa-A4DF-96BC08EB3551}";
// The shell's preview handler slot, and the system's photo preview handler.
constexpr char kPreviewSlot[] = "{8895b1c6-b41f-4c1c-a562-0d564250836f}";
constexpr char kPhotoPreviewHandler[] = "{FFE2A43C-56B9-4bf5-9A79-CC6D4285608A}";
// GUID_WICPixelFormat24bppBGR as text: the format the decoder's frame reports, so the two must
// change together.
constexpr char kPixelFormat24bppBgr[] = "{6FDDC324-4E03-4BFE-B185-3D77768DC90C}";

// Selects the registry type in WriteEntry: REG_SZ, REG_DWORD or REG_BINARY.
enum class Kind { Text, Number, Bytes };

struct Entry {
    HKEY root;
    std::string key;
    const char* name;  // none: the key's default value
    Kind kind;
    std::string text;  // Text; for Bytes, the bytes
    DWORD number;
};

// Keys the codec makes and removes once empty, each after those below it. Every other key
// of the table belongs to the system and stays.
std::string OwnedKeys(int index) {
    // The same paths are built in TableOf. A key spelled differently in the two places would stay
    // behind after unregistering.
    const std::string decoder = std::string("SOFTWARE\\Classes\\CLSID\\") + kQgfDecoderClassText;
    const std::string type = std::string("SOFTWARE\\Classes\\") + kQgfExtension;
    const std::string keys[] = {
        decoder + "\\Patterns\\0",
        decoder + "\\Patterns",
        decoder + "\\Formats\\" + kPixelFormat24bppBgr,
        decoder + "\\Formats",
        decoder + "\\InprocServer32",
        decoder,
        std::string("SOFTWARE\\Classes\\CLSID\\") + kDecoderCategory + "\\Instance\\" +
            kQgfDecoderClassText,
        type + "\\ShellEx\\" + kThumbnailSlot,
        type + "\\ShellEx\\" + kPreviewSlot,
        type + "\\ShellEx",
        type,
        std::string("SOFTWARE\\Classes\\MIME\\Database\\Content Type\\") + kQgfMimeType,
        // Made for the MIME type where no other program's type had made them yet, as on a
        // new system; anywhere else they hold others' types and stay.
        "SOFTWARE\\Classes\\MIME\\Database\\Content Type",
        "SOFTWARE\\Classes\\MIME\\Database",
        "SOFTWARE\\Classes\\MIME",
    };
    // The empty string past the end is what stops the loop in UnregisterQgfCodec, so no key in the
    // list may be empty.
    return index < static_cast<int>(std::size(keys)) ? keys[index] : std::string();
}

// Every value the codec writes, under HKEY_LOCAL_MACHINE: for every user of the machine.
int TableOf(const char* modulePath, Entry* entries) {
    const std::string decoder = std::string("SOFTWARE\\Classes\\CLSID\\") + kQgfDecoderClassText;
    const std::string instance = std::string("SOFTWARE\\Classes\\CLSID\\") + kDecoderCategory +
                                 "\\Instance\\" + kQgfDecoderClassText;
    const std::string type = std::string("SOFTWARE\\Classes\\") + kQgfExtension;
    // The bytes a file must begin with for the system to try this codec. Length and Mask are
    // derived from it: 7 bytes give a Length of 7 and a mask of seven 0xFF bytes, so each bit is
    // compared, at position 0 of the stream.
    const std::string pattern("QueltGF");
    const Entry table[] = {
        {HKEY_LOCAL_MACHINE, decoder, nullptr, Kind::Text, kQgfDecoderName, 0},
        {HKEY_LOCAL_MACHINE, decoder, "FriendlyName", Kind::Text, kQgfDecoderName, 0},
        {HKEY_LOCAL_MACHINE, decoder, "Author", Kind::Text, "Amber Quill View", 0},
        {HKEY_LOCAL_MACHINE, decoder, "Vendor", Kind::Text, kQgfVendorText, 0},
        {HKEY_LOCAL_MACHINE, decoder, "Version", Kind::Text, AQ_VERSION, 0},
        {HKEY_LOCAL_MACHINE, decoder, "SpecVersion", Kind::Text, "1.0.0.0", 0},
        {HKEY_LOCAL_MACHINE, decoder, "ColorManagementVersion", Kind::Text, "1.0.0.0", 0},
        {HKEY_LOCAL_MACHINE, decoder, "ContainerFormat", Kind::Text, kQgfContainerFormatText, 0},
        {HKEY_LOCAL_MACHINE, decoder, "FileExtensions", Kind::Text, kQgfExtension, 0},
        {HKEY_LOCAL_MACHINE, decoder, "MimeTypes", Kind::Text, kQgfMimeType, 0},
        {HKEY_LOCAL_MACHINE, decoder, "SupportsAnimation", Kind::Number, "", 0},
        {HKEY_LOCAL_MACHINE, decoder, "SupportsChromakey", Kind::Number, "", 0},
        {HKEY_LOCAL_MACHINE, decoder, "SupportsLossless", Kind::Number, "", 1},
        {HKEY_LOCAL_MACHINE, decoder, "SupportsMultiframe", Kind::Number, "", 0},
        {HKEY_LOCAL_MACHINE, decoder + "\\InprocServer32", nullptr, Kind::Text, modulePath, 0},
        // Any thread of any apartment: Explorer decodes in a multi-threaded one.
        {HKEY_LOCAL_MACHINE, decoder + "\\InprocServer32", "ThreadingModel", Kind::Text, "Both", 0},
        {HKEY_LOCAL_MACHINE, decoder + "\\Formats\\" + kPixelFormat24bppBgr, nullptr, Kind::Text,
         "", 0},
        {HKEY_LOCAL_MACHINE, decoder + "\\Patterns\\0", "Position", Kind::Number, "", 0},
        {HKEY_LOCAL_MACHINE, decoder + "\\Patterns\\0", "Length", Kind::Number, "",
         static_cast<DWORD>(pattern.size())},
        {HKEY_LOCAL_MACHINE, decoder + "\\Patterns\\0", "Pattern", Kind::Bytes, pattern, 0},
        {HKEY_LOCAL_MACHINE, decoder + "\\Patterns\\0", "EndOfStream", Kind::Number, "", 0},
        {HKEY_LOCAL_MACHINE, decoder + "\\Patterns\\0", "Mask", Kind::Bytes,
         std::string(pattern.size(), '\xFF'), 0},
        {HKEY_LOCAL_MACHINE, instance, "CLSID", Kind::Text, kQgfDecoderClassText, 0},
        {HKEY_LOCAL_MACHINE, instance, "FriendlyName", Kind::Text, kQgfDecoderName, 0},
        {HKEY_LOCAL_MACHINE, type, "Content Type", Kind::Text, kQgfMimeType, 0},
        {HKEY_LOCAL_MACHINE, type, "PerceivedType", Kind::Text, "image", 0},
        {HKEY_LOCAL_MACHINE, type + "\\ShellEx\\" + kThumbnailSlot, nullptr, Kind::Text,
         kPhotoThumbnailProvider, 0},
        {HKEY_LOCAL_MACHINE, type + "\\ShellEx\\" + kPreviewSlot, nullptr, Kind::Text,
         kPhotoPreviewHandler, 0},
        {HKEY_LOCAL_MACHINE,
         std::string("SOFTWARE\\Classes\\MIME\\Database\\Content Type\\") + kQgfMimeType,
         "Extension", Kind::Text, kQgfExtension, 0},
        // Explorer's kind of file: a picture, as its own photo types are.
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\KindMap",
         kQgfExtension, Kind::Text, "picture", 0},
    };
    int count = 0;
    // With a null `entries` the rows are only counted.
    for (const Entry& entry : table) {
        if (entries != nullptr) {
            entries[count] = entry;
        }
        ++count;
    }
    return count;
}

// Must be no less than the number of rows in TableOf, now 30: TableOf is not told the size of the
// array it fills.
constexpr int kMaxEntries = 64;

HRESULT WriteEntry(const Entry& entry) {
    HKEY key = nullptr;
    // Opens the key or creates it, together with any missing key above it. That is why OwnedKeys
    // also lists keys such as Patterns and ShellEx, for which the table has no row.
    LONG result = RegCreateKeyExA(entry.root, entry.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(result);
    }
    switch (entry.kind) {
        case Kind::Text:
            // The size of a text includes its final zero, as REG_SZ wants: \".qgf\" is stored as 5
            // bytes. Kind::Bytes below stores exactly the bytes of the string, without a
            // terminator.
            result = RegSetValueExA(key, entry.name, 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(entry.text.c_str()),
                                    static_cast<DWORD>(entry.text.size() + 1));
            break;
        case Kind::Number:
            result = RegSetValueExA(key, entry.name, 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&entry.number), sizeof(DWORD));
            break;
        case Kind::Bytes:
            result = RegSetValueExA(key, entry.name, 0, REG_BINARY,
                                    reinterpret_cast<const BYTE*>(entry.text.data()),
                                    static_cast<DWORD>(entry.text.size()));
            break;
    }
    RegCloseKey(key);
    // ERROR_SUCCESS becomes S_OK here.
    return HRESULT_FROM_WIN32(result);
}

// A missing key or value is passed over silently, since this also runs after a registration that
// stopped halfway.
void RemoveValue(const Entry& entry) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(entry.root, entry.key.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, entry.name);
        RegCloseKey(key);
    }
}

// Removes the key if nothing is left in it: no value, no key below.
void RemoveIfEmpty(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return;
    }
    // Both start at 1, so that a key whose contents could not be counted is taken for a used one
    // and stays.
    DWORD subkeys = 1;
    DWORD values = 1;
    const bool known =
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    // Closed before the deletion: a key deleted while a handle is open only goes away when the
    // last handle closes.
    RegCloseKey(key);
    if (known && subkeys == 0 && values == 0) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
    }
}

}  // namespace

// Writes the rows in table order and stops at the first failure, whose code is returned after the
// clean-up. Values already present are overwritten, so registering again, say from another folder,
// updates the path of the DLL.
HRESULT RegisterQgfCodec(const char* modulePath) {
    Entry entries[kMaxEntries];
    const int count = TableOf(modulePath, entries);
    for (int i = 0; i < count; ++i) {
        const HRESULT result = WriteEntry(entries[i]);
        if (FAILED(result)) {
            UnregisterQgfCodec();  // nothing half written stays
            return result;
        }
    }
    // Explorer learns that a type's handlers changed.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return S_OK;
}

HRESULT UnregisterQgfCodec() {
    Entry entries[kMaxEntries];
    // The path only fills the data of one value, and removal goes by key and name, so an empty one
    // will do.
    const int count = TableOf("", entries);
    for (int i = 0; i < count; ++i) {
        RemoveValue(entries[i]);
    }
    // Runs after the values are gone, otherwise no key would be empty. In the list's order
    // Patterns\\0 goes first, which leaves Patterns empty for the next step, and so on up to the
    // decoder's own key. The KindMap key is not in the list: it loses the codec's value and stays.
    for (int i = 0; !OwnedKeys(i).empty(); ++i) {
        RemoveIfEmpty(OwnedKeys(i));
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return S_OK;
}
