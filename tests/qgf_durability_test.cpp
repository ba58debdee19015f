// A run of qgf that ends with 0 leaves its outputs on disk by name: each output is flushed
// before it takes its name, and each folder it wrote into is flushed once, after the last
// of its files (not once a file: a folder's flush costs about what a file's does).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/qgf_fixture.h"
#include "tests/support/sync_log.h"

namespace {

class QgfDurability : public QgfFixture {
  protected:
    // qgf with the probe loaded into it and its workers.
    QgfRun Run(const std::vector<std::string>& arguments) {
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        QgfOptions options;
        options.Setting(std::string("LD_PRELOAD=") + AQ_SYNC_PROBE)
            .Setting("AQ_SYNC_LOG=" + log.File("syncs"))
            // A sanitizer build wants its runtime first among the libraries: the probe is.
            .Setting(std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
                     ":verify_asan_link_order=0");
        return RunQgf(arguments, options);
    }

    // Every folder flush comes after every file flush.
    static bool FoldersLast(const std::vector<SyncEntry>& syncs) {
        const auto firstFolder =
            std::find_if(syncs.begin(), syncs.end(), [](const SyncEntry& e) { return e.folder; });
        return std::none_of(firstFolder, syncs.end(), [](const SyncEntry& e) { return !e.folder; });
    }

    static int FileSyncs(const std::vector<SyncEntry>& syncs, const std::string& path) {
        return static_cast<int>(std::count_if(syncs.begin(), syncs.end(), [&](const SyncEntry& e) {
            return !e.folder && e.node == NodeOf(path);
        }));
    }

    static size_t Folders(const std::vector<SyncEntry>& syncs) {
        return std::count_if(syncs.begin(), syncs.end(),
                             [](const SyncEntry& e) { return e.folder; });
    }

    TempDir log;
};

TEST_F(QgfDurability, EachFolderWrittenIntoIsFlushedOnceAfterItsFiles) {
    ASSERT_TRUE(MakeFolder(dir.File("a")));
    ASSERT_TRUE(MakeFolder(dir.File("b")));
    std::vector<std::string> arguments = {"bmp", "-j", "2"};
    for (const char* name : {"a/1.QGF", "a/2.QGF", "a/3.QGF", "b/4.QGF", "b/5.QGF"}) {
        arguments.push_back(Qgf(name));
    }
    const QgfRun run = Run(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::vector<SyncEntry> syncs = ReadSyncLog(log.File("syncs"));
    EXPECT_EQ(FolderSyncs(syncs, dir.File("a")), 1);
    EXPECT_EQ(FolderSyncs(syncs, dir.File("b")), 1);
    EXPECT_EQ(Folders(syncs), 2u);
    EXPECT_TRUE(FoldersLast(syncs));
    EXPECT_EQ(syncs.size() - Folders(syncs), 5u) << "each output flushed before its rename";
}

// The folder flushed is the one the file went into: through a link, the folder of the file
// it names; with -o, the one folder named.
TEST_F(QgfDurability, TheFolderFlushedIsTheOneThatHoldsTheFile) {
    ASSERT_TRUE(MakeFolder(dir.File("out")));
    ASSERT_TRUE(MakeFolder(dir.File("elsewhere")));
    WriteBytes(dir.File("elsewhere/kept.png"), Bytes(10, 'x'));
    ASSERT_EQ(symlink(dir.File("elsewhere/kept.png").c_str(), dir.File("out/linked.png").c_str()),
              0);
    const QgfRun run =
        Run({"png", "-o", dir.File("out"), Qgf("linked.QGF"), Qgf("plain.QGF"), Qgf("third.QGF")});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::vector<SyncEntry> syncs = ReadSyncLog(log.File("syncs"));
    EXPECT_EQ(FolderSyncs(syncs, dir.File("out")), 1);
    EXPECT_EQ(FolderSyncs(syncs, dir.File("elsewhere")), 1);
    EXPECT_EQ(Folders(syncs), 2u);
    EXPECT_TRUE(FoldersLast(syncs));
}

// A tree kept under -o: each folder the run made is a new name in the folder above it,
// which is flushed too (once, however many folders it got); a log the run made is flushed,
// and so is its folder. A second run, which makes nothing, flushes the outputs' folders
// and the log alone.
TEST_F(QgfDurability, AKeptTreesNewFoldersAndANewLogAreOnDiskByNameToo) {
    for (const char* folder : {"src", "src/a", "src/a/b", "src/c", "out", "logs"}) {
        ASSERT_TRUE(MakeFolder(dir.File(folder)));
    }
    for (const char* name : {"src/a/1.QGF", "src/a/b/2.QGF", "src/c/3.QGF"}) {
        Qgf(name);
    }
    const std::string logFile = dir.File("logs/run.log");
    const std::vector<std::string> arguments = {
        "bmp", "-j", "2", "-r", "-o", dir.File("out/new"), "--log", logFile, dir.File("src")};
    QgfRun run = Run(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::vector<SyncEntry> syncs = ReadSyncLog(log.File("syncs"));
    for (const char* folder : {"out/new/a", "out/new/a/b", "out/new/c", "out/new", "out", "logs"}) {
        EXPECT_EQ(FolderSyncs(syncs, dir.File(folder)), 1) << folder;
    }
    EXPECT_EQ(FolderSyncs(syncs, dir.File("src")), 0);
    EXPECT_EQ(Folders(syncs), 6u);
    EXPECT_EQ(FileSyncs(syncs, logFile), 1);
    EXPECT_EQ(syncs.size() - Folders(syncs), 4u) << "the three outputs and the log";
    EXPECT_TRUE(FoldersLast(syncs));

    ASSERT_EQ(unlink(log.File("syncs").c_str()), 0);
    run = Run(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    syncs = ReadSyncLog(log.File("syncs"));
    for (const char* folder : {"out/new/a", "out/new/a/b", "out/new/c"}) {
        EXPECT_EQ(FolderSyncs(syncs, dir.File(folder)), 1) << folder;
    }
    EXPECT_EQ(Folders(syncs), 3u);
    EXPECT_EQ(FileSyncs(syncs, logFile), 1);
    EXPECT_TRUE(FoldersLast(syncs));
}

}  // namespace
