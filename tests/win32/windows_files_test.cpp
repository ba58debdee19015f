// The loader and the writer on Windows' file system: what is no regular file, files that
// other programs hold open, files of more than 4 GiB, bytes that a text mode would change,
// and where a save goes and what it leaves: a replaced file's attributes, a read-only
// file, hard links, a device, a pipe, and names near MAX_PATH; and the pages of a heap
// block given back while it is held. (tests/posix_files_test.cpp holds POSIX's own.)
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/load_graphic.h"
#include "files/save_bmp.h"
#include "port/file_system.h"
#include "port/memory_pages.h"
#include "port/temporary_file_name.h"
#include "tests/support/core_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// The UTF-16 characters of a path of the active code page, as the A calls count them.
size_t CharactersOf(const std::string& path) {
    return static_cast<size_t>(
        MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0));
}

class WindowsFiles : public CoreTest {
  protected:
    // A 5 x 3 picture on the surface, and the bytes any save of it writes.
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_EQ(ZBmake(TestWindow(), &Surface, 5, 3, 24, 1), 1);
        for (uint32_t i = 0; i < Surface.header.biSizeImage; ++i) {
            Surface.pixels[i] = static_cast<uint8_t>(i * 11 + 10);  // 0A and 1A among them
        }
        TempDir clean;
        ASSERT_EQ(Save(clean.File("reference.bmp")), 1);
        picture = ReadBytes(clean.File("reference.bmp"));
        ASSERT_EQ(picture.size(), 54u + 16 * 3);
        Recorder.boxes.clear();
    }

    int Save(const std::string& path) { return SaveBmp(TestWindow(), path.c_str(), &Surface); }
    static int Load(const std::string& path) {
        return LoadGraphic(TestWindow(), &Surface, path.c_str(), 1);
    }
    static std::string OpenBox(const std::string& path) {
        return "File Not Found : at open write file [" + path + "]";
    }

    TempDir dir;
    Bytes picture;
    const Bytes previous = Bytes(700, 'p');
};

// A second handle on a file, as another program holds it, with the sharing it allows.
class HeldOpen {
  public:
    HeldOpen(const std::string& path, DWORD sharing)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
    // What the holder reads from the start of the file it has open.
    Bytes Read(size_t size) const {
        Bytes bytes(size);
        DWORD got = 0;
        SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
        ReadFile(handle_, bytes.data(), static_cast<DWORD>(size), &got, nullptr);
        bytes.resize(got);
        return bytes;
    }

  private:
    HANDLE handle_;
};

// A pipe served by the test, which a path can name like a file.
class ServedPipe {
  public:
    ServedPipe()
        : path_("\\\\.\\pipe\\aqview-test-" + std::to_string(GetCurrentProcessId())),
          handle_(CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT,
                                   2, 4096, 4096, 0, nullptr)) {}
    ~ServedPipe() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    ServedPipe(const ServedPipe&) = delete;
    ServedPipe& operator=(const ServedPipe&) = delete;
    bool served() const { return handle_ != INVALID_HANDLE_VALUE; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    HANDLE handle_;
};

DWORD AttributesOf(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

// ---- Reading ---------------------------------------------------------------------------

// The loader gives back whole pages inside a heap block it still holds: the bytes beside
// them stay, the block stays the heap's to write and free, and the heap stays sound. Windows
// backs no pages ahead, and asking changes nothing.
TEST(WindowsMemoryPages, PagesOfAHeapBlockGoBackAndTheHeapStaysSound) {
    const size_t page = MemoryPageSize();
    ASSERT_EQ(page & (page - 1), 0u);
    const size_t bytes = 64 * page + 100;
    HANDLE heap = GetProcessHeap();
    auto* block = static_cast<uint8_t*>(HeapAlloc(heap, 0, bytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, bytes);
    // The whole pages inside the block, from the first boundary after its start.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    uint8_t* const pages = block + (first - reinterpret_cast<uintptr_t>(block));
    const size_t count = 32;

    EXPECT_TRUE(DiscardPages(pages, count * page));
    EXPECT_FALSE(PrefaultPages(pages + count * page, page));
    for (uint8_t* at = block; at < pages; ++at) {
        ASSERT_EQ(*at, 0x5A);
    }
    for (uint8_t* at = pages + count * page; at < block + bytes; ++at) {
        ASSERT_EQ(*at, 0x5A);
    }
    std::memset(pages, 0x3C, count * page);
    EXPECT_EQ(pages[count * page - 1], 0x3C);
    EXPECT_TRUE(HeapValidate(heap, 0, block));
    EXPECT_TRUE(HeapFree(heap, 0, block));
    EXPECT_TRUE(HeapValidate(heap, 0, nullptr));
}

TEST_F(WindowsFiles, WhatIsNotARegularFileFailsAtOnceAsAFileThatCannotBeOpened) {
    ServedPipe pipe;
    ASSERT_TRUE(pipe.served());
    ASSERT_TRUE(MakeFolder(dir.File("folder.qgf")));
    for (const std::string& path : {dir.File("folder.qgf"), std::string("NUL"), std::string("CON"),
                                    pipe.path(), dir.File("missing/x.qgf")}) {
        Recorder.boxes.clear();
        EXPECT_EQ(Load(path), 0) << path;
        EXPECT_EQ(BoxTexts(), "File Not Found : at open read file [" + path + "]");
    }
    EXPECT_EQ(Surface.width, 5);  // no load came as far as the surface
}

TEST_F(WindowsFiles, AFileAnotherProgramIsWritingLoads) {
    const std::string path = dir.File("held.qgf");
    WriteBytes(path, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 7, 2)));
    HeldOpen writer(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.opened());
    EXPECT_EQ(Load(path), 1);
    EXPECT_EQ(Surface.width, 7);
    EXPECT_TRUE(Recorder.boxes.empty()) << BoxTexts();
}

// Every byte comes through as it is: no text mode turns 0A into 0D 0A or ends at 1A.
TEST_F(WindowsFiles, TheReadLoopGivesEveryByteAsItIs) {
    Bytes all(512);
    for (size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<uint8_t>(i);
    }
    const std::string path = dir.File("bytes.bin");
    WriteBytes(path, all);
    const int fd = OpenRegularFile(path.c_str());
    ASSERT_GE(fd, 0);
    uint64_t size = 0;
    EXPECT_TRUE(OpenFileSize(fd, &size));
    EXPECT_EQ(size, all.size());
    Bytes read(all.size() + 10);
    EXPECT_EQ(ReadFully(fd, read.data(), read.size()), static_cast<int64_t>(all.size()));
    read.resize(all.size());
    EXPECT_EQ(read, all);
    CloseFile(fd);
}

// A 32-bit size would read a file of 4 GiB and 116 bytes as one of 116 bytes, and show the
// picture at its start. Its size is known whole, and the file is too large to hold.
TEST_F(WindowsFiles, AFileOfMoreThan4GiBIsKnownByItsWholeSize) {
    const std::string path = dir.File("huge.qgf");
    const Bytes small = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 5, 3));
    WriteBytes(path, small);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = (int64_t{1} << 32) + static_cast<int64_t>(small.size());
    // Sparse where the system can: the gap costs no disk.
    DWORD ignored = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    const bool extended = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(extended);

    const int fd = OpenRegularFile(path.c_str());
    ASSERT_GE(fd, 0);
    uint64_t size = 0;
    EXPECT_TRUE(OpenFileSize(fd, &size));
    CloseFile(fd);
    EXPECT_EQ(size, static_cast<uint64_t>(end.QuadPart));

    EXPECT_EQ(Load(path), 0);
    EXPECT_EQ(BoxTexts(), "Memory allocation Error Not Enough Memory");
    EXPECT_EQ(Surface.width, 5);
    EXPECT_STRNE(Surface.path, path.c_str());
}

// ---- Saving ----------------------------------------------------------------------------

TEST_F(WindowsFiles, ANewFileIsWrittenWholeAndNothingBesideIt) {
    const std::string path = dir.File("new.bmp");
    ASSERT_EQ(Save(path), 1);
    EXPECT_EQ(ReadBytes(path), picture);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"new.bmp"});
    EXPECT_EQ(AttributesOf(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
}

// While the picture is being written, the target is the old file and the new one is a
// hidden file beside it; only the commit puts the new one in its place.
TEST_F(WindowsFiles, TheTargetStaysTheOldFileUntilTheNewOneIsWhole) {
    const std::string path = dir.File("keep.bmp");
    WriteBytes(path, previous);
    OutputFile out;
    ASSERT_TRUE(OpenOutput(out, path.c_str()));
    ASSERT_TRUE(WriteOutput(out, picture.data(), picture.size()));
    ASSERT_TRUE(FlushOutput(out));
    EXPECT_EQ(ReadBytes(path), previous);
    const std::vector<std::string> entries = dir.Entries();
    ASSERT_EQ(entries.size(), 2u);
    const std::string temporary = entries[0] == "keep.bmp" ? entries[1] : entries[0];
    EXPECT_TRUE(IsTemporaryFileOf(temporary.c_str(), static_cast<long>(GetCurrentProcessId())));
    EXPECT_NE(AttributesOf(dir.File(temporary)) & FILE_ATTRIBUTE_HIDDEN, 0u);
    ASSERT_TRUE(CommitOutput(out));
    EXPECT_EQ(ReadBytes(path), picture);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.bmp"});
}

// The exit code of save_then_die.exe (beside this program), which dies while it saves to
// `path`.
DWORD SaveThenDie(const std::string& path) {
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string helper = program;
    helper = helper.substr(0, helper.find_last_of("\\/") + 1) + "save_then_die.exe";
    std::string command = "\"" + helper + "\" \"" + path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(helper.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << helper;
        return 0xFFFFFFFF;
    }
    DWORD code = 0xFFFFFFFF;
    WaitForSingleObject(process.hProcess, 20000);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// A process killed while it saves (the task manager, a job object that ends a converter's
// workers with it) runs nothing more of its own: the system itself removes its unfinished
// file, which is deleted with its handle until the save is complete.
TEST_F(WindowsFiles, AProcessKilledWhileItSavesLeavesOnlyTheOldFile) {
    const std::string kept = dir.File("kept.bmp");
    WriteBytes(kept, previous);
    ASSERT_EQ(SaveThenDie(kept), 9u);
    EXPECT_EQ(ReadBytes(kept), previous);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"kept.bmp"});
    ASSERT_EQ(SaveThenDie(dir.File("new.bmp")), 9u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"kept.bmp"});
}

TEST_F(WindowsFiles, AReplacedFileKeepsItsHiddenAndSystemAttributes) {
    const std::string path = dir.File("kept.bmp");
    WriteBytes(path, previous);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_EQ(Save(path), 1);
    EXPECT_EQ(ReadBytes(path), picture);
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(AttributesOf(path) & kept, kept);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"kept.bmp"});
}

TEST_F(WindowsFiles, AReadOnlyFileIsRefusedAndKept) {
    const std::string path = dir.File("readonly.bmp");
    WriteBytes(path, previous);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Save(path), 0);
    EXPECT_EQ(BoxTexts(), OpenBox(path));
    EXPECT_EQ(ReadBytes(path), previous);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"readonly.bmp"});
}

// A file that another program holds open: what its sharing allows decides, as it decides
// for the plain fopen(path, "wb") of another writer. No open file can take another's
// place by a rename, so one that lets itself be written is written in place, and its
// holder reads the new picture.
struct HeldCase {
    const char* name;
    DWORD sharing;
    bool saved;
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

class HeldTarget : public WindowsFiles, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldTarget, IsSavedInPlaceWhereItsSharingAllowsAWrite) {
    const HeldCase& c = GetParam();
    const std::string path = dir.File("held.bmp");
    WriteBytes(path, previous);
    {
        HeldOpen holder(path, c.sharing);
        ASSERT_TRUE(holder.opened());
        EXPECT_EQ(Save(path), c.saved ? 1 : 0);
        EXPECT_EQ(BoxTexts(), c.saved ? "" : OpenBox(path));
        EXPECT_EQ(holder.Read(previous.size()), c.saved ? picture : previous);
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"held.bmp"});
    EXPECT_EQ(ReadBytes(path), c.saved ? picture : previous);
}

INSTANTIATE_TEST_SUITE_P(
    Sharing, HeldTarget,
    ::testing::Values(HeldCase{"sharesEverything",
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
                      HeldCase{"sharesReadAndWrite", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
                      HeldCase{"sharesReadOnly", FILE_SHARE_READ, false},
                      HeldCase{"sharesNothing", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file with another name elsewhere: a new file would take this name away from the
// other one, so both names show the new picture.
TEST_F(WindowsFiles, AFileWithTwoNamesIsWrittenInPlace) {
    const std::string path = dir.File("one.bmp");
    const std::string other = dir.File("other.bmp");
    WriteBytes(path, previous);
    ASSERT_TRUE(CreateHardLinkA(other.c_str(), path.c_str(), nullptr));
    ASSERT_EQ(Save(path), 1);
    EXPECT_EQ(ReadBytes(path), picture);
    EXPECT_EQ(ReadBytes(other), picture);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"one.bmp", "other.bmp"}));
}

TEST_F(WindowsFiles, ADeviceNamedAsItselfIsWrittenAsItStands) {
    EXPECT_EQ(Save("NUL"), 1);
    EXPECT_TRUE(Recorder.boxes.empty()) << BoxTexts();
}

TEST_F(WindowsFiles, APipeIsRefusedAtOnce) {
    ServedPipe pipe;
    ASSERT_TRUE(pipe.served());
    EXPECT_EQ(Save(pipe.path()), 0);
    EXPECT_EQ(BoxTexts(), OpenBox(pipe.path()));
}

// Names as long as the A calls take them. A target of MAX_PATH bytes or more is refused,
// as the plain writer's open refuses it. Where the temporary name beside a target would be
// that long (a short name in a deep folder), the file is written where it stands, new or
// replaced, as the plain writer would write it.
TEST_F(WindowsFiles, NamesUpToMaxPathAreSavedAndLongerOnesRefused) {
    const std::string folder = dir.path() + "\\";
    const std::string longest =
        folder + std::string(MAX_PATH - 1 - folder.size() - 4, 'n') + ".bmp";
    ASSERT_EQ(longest.size(), static_cast<size_t>(MAX_PATH - 1));
    ASSERT_EQ(Save(longest), 1) << BoxTexts();
    EXPECT_EQ(ReadBytes(longest), picture);
    EXPECT_EQ(dir.Entries().size(), 1u);

    const std::string tooLong = longest.substr(0, longest.size() - 4) + "x.bmp";
    EXPECT_EQ(Save(tooLong), 0);
    EXPECT_EQ(BoxTexts(), OpenBox(tooLong));
    EXPECT_EQ(dir.Entries().size(), 1u);
}

// The system counts a path's characters, not its bytes: a path of Japanese folders with
// fewer than MAX_PATH characters and more than MAX_PATH bytes of code page 932 opens (a
// drop gives it to the viewer), so a save beside it must be written too; one of MAX_PATH
// characters is refused as the system refuses it.
TEST_F(WindowsFiles, APathIsMeasuredInCharactersAsTheSystemMeasuresIt) {
    std::string folder = dir.path();
    while (folder.size() + 6 <= MAX_PATH + 10) {
        folder += "\\写真フォルダ";
        ASSERT_TRUE(MakeFolder(folder)) << folder;
    }
    const std::string path = folder + "\\p.bmp";
    ASSERT_GT(path.size(), static_cast<size_t>(MAX_PATH));
    ASSERT_LT(CharactersOf(path), static_cast<size_t>(MAX_PATH));
    WriteBytes(path, previous);
    ASSERT_EQ(Load(path), 0);  // it opens: the load fails only on its content
    EXPECT_EQ(BoxTexts(), "Error : header id error");
    Recorder.boxes.clear();
    ASSERT_EQ(Save(path), 1) << BoxTexts();
    EXPECT_EQ(ReadBytes(path), picture);
    ASSERT_EQ(Save(folder + "\\n.bmp"), 1) << BoxTexts();  // a new file beside it
    EXPECT_EQ(ReadBytes(folder + "\\n.bmp"), picture);

    const std::string tooLong =
        folder + "\\" + std::string(MAX_PATH - CharactersOf(folder) - 5, 'x') + ".bmp";
    ASSERT_EQ(CharactersOf(tooLong), static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(Save(tooLong), 0);
    EXPECT_EQ(BoxTexts(), OpenBox(tooLong));
}

TEST_F(WindowsFiles, WhereNoTemporaryNameFitsBesideTheTargetItIsWrittenInPlace) {
    const std::string deep = dir.path() + "\\" + std::string(240 - dir.path().size(), 'f');
    ASSERT_TRUE(MakeFolder(deep));
    const std::string path = deep + "\\s.bmp";
    ASSERT_LT(path.size(), static_cast<size_t>(MAX_PATH));
    char temporary[kTemporaryNameSize];
    MakeTemporaryName(temporary, static_cast<long>(GetCurrentProcessId()), "XXXXXX");
    ASSERT_GE(deep.size() + 1 + std::strlen(temporary), static_cast<size_t>(MAX_PATH));

    ASSERT_EQ(Save(path), 1) << BoxTexts();  // a new file
    EXPECT_EQ(ReadBytes(path), picture);
    WriteBytes(path, previous);
    ASSERT_EQ(Save(path), 1) << BoxTexts();  // replacing one
    EXPECT_EQ(ReadBytes(path), picture);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((deep + "\\*.*").c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    do {
        names.push_back(entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "s.bmp"}));
}

}  // namespace
