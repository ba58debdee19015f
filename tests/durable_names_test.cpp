// A save is on disk by its name too: the new file is flushed before it takes the target's
// name, and the folder that holds the name after the rename, so that a power cut after a
// successful save cannot take the name away and leave the file unnamed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/save_fixture.h"
#include "tests/support/sync_log.h"

namespace {

struct DurableCase {
    const char* name;
    bool replaces;     // a file of the name is there before
    bool throughLink;  // the name is a link to a file in another folder
};

void PrintTo(const DurableCase& c, std::ostream* os) {
    *os << c.name;
}

class DurableNames : public SaveFixture, public ::testing::WithParamInterface<DurableCase> {
  protected:
    void SetUp() override {
        SaveFixture::SetUp();
        ASSERT_EQ(setenv("AQ_SYNC_LOG", log.File("syncs").c_str(), 1), 0);
    }
    void TearDown() override {
        unsetenv("AQ_SYNC_LOG");
        SaveFixture::TearDown();
    }
    TempDir other;
    TempDir log;
};

TEST_P(DurableNames, TheFileThenTheFolderThatHoldsItsNameAreFlushedOnce) {
    const DurableCase& c = GetParam();
    const std::string path = dir.File("picture.bmp");
    // Where the file lands: the folder of the link's target, where the writer puts it.
    const std::string landing = c.throughLink ? other.path() : dir.path();
    const std::string target = c.throughLink ? other.File("target.bmp") : path;
    if (c.replaces) {
        WriteBytes(target, Bytes(700, 'x'));
    }
    if (c.throughLink) {
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    }
    ASSERT_EQ(Save(path), 1) << BoxTexts();

    const std::vector<SyncEntry> syncs = ReadSyncLog(log.File("syncs"));
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_FALSE(syncs[0].folder);
    EXPECT_EQ(syncs[0].node, NodeOf(target)) << "the file that took the name";
    EXPECT_TRUE(syncs[1].folder);
    EXPECT_EQ(syncs[1].node, NodeOf(landing)) << "the folder that holds the name";
    if (c.throughLink) {
        EXPECT_EQ(FolderSyncs(syncs, dir.path()), 0) << "the link's own folder did not change";
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, DurableNames,
                         ::testing::Values(DurableCase{"newFile", false, false},
                                           DurableCase{"replacingAFile", true, false},
                                           DurableCase{"throughALinkIntoAnotherFolder", true,
                                                       true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
