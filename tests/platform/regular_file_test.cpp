// Reading a file from outside: only a regular file, whole and within its
// bound, and never waiting on what the path names.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/regular_file.h"

namespace deskhunt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// GoogleTest builds a new fixture for each test, so every test works in a directory of its own and
// may reuse file names. The random suffix keeps test processes running at once apart.
class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("deskhunt-read-" + std::to_string(std::random_device{}()));
        // Clears leftovers under the same name first; creating a link or a pipe would fail on a
        // name already there.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    void Write(const char* name, std::size_t bytes) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file, so a read that follows sees its full size.
        std::ofstream(Path(name), std::ios::binary) << std::string(bytes, 'x');
    }
    fs::path dir_;
};

TEST_F(RegularFileTest, ReadsAWholeFileUpToItsBoundAndRefusesALargerOne) {
    Write("a.wav", 1000);
    Bytes out;
    EXPECT_EQ(ReadRegularFile(Path("a.wav"), 4096, out), FileStatus::Read);
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_EQ(ReadRegularFile(Path("a.wav"), 1000, out), FileStatus::Read);
    EXPECT_EQ(out.size(), 1000u);
    // The bound is inclusive: 1000 bytes pass at 1000 and fail at 999. The refusal must also clear
    // the 1000 bytes left in out by the read before.
    EXPECT_EQ(ReadRegularFile(Path("a.wav"), 999, out), FileStatus::TooLarge);
    EXPECT_TRUE(out.empty());
}

TEST_F(RegularFileTest, EmptyFileReadsAsNoBytes) {
    Write("empty.wav", 0);
    // Starts out non-empty, so the test shows that reading an empty file replaces old contents.
    Bytes out{1, 2, 3};
    EXPECT_EQ(ReadRegularFile(Path("empty.wav"), 4096, out), FileStatus::Read);
    EXPECT_TRUE(out.empty());
}

#ifndef _WIN32
TEST_F(RegularFileTest, MissingFileAndLinkLoopAreMissing) {
    // A link may be made before its target exists. Once both stand, each names the other and the
    // path never resolves to a file.
    fs::create_symlink(Path("loop2"), Path("loop1"));
    fs::create_symlink(Path("loop1"), Path("loop2"));
    Bytes out;
    EXPECT_EQ(ReadRegularFile(Path("nothing.wav"), 4096, out), FileStatus::Missing);
    EXPECT_EQ(ReadRegularFile(Path("loop1"), 4096, out), FileStatus::Missing);
    EXPECT_EQ(ReadRegularFile(Path("no/such/dir.wav"), 4096, out), FileStatus::Missing);
}

TEST_F(RegularFileTest, DirectoryPipeAndDeviceAreRefusedAtOnce) {
    // A named pipe with no writer would block an ordinary open for ever.
    fs::create_directory(Path("dir.wav"));
    // Mode 0600 lets the owner read the pipe, so its kind and not its permissions must be the
    // ground for refusal.
    ASSERT_EQ(mkfifo(Path("pipe.wav").c_str(), 0600), 0);
    Bytes out;
    const auto start = std::chrono::steady_clock::now();
    for (const Links links : {Links::Follow, Links::Refuse}) {
        EXPECT_EQ(ReadRegularFile(Path("dir.wav"), 4096, out, links), FileStatus::NotAFile);
        EXPECT_EQ(ReadRegularFile(Path("pipe.wav"), 4096, out, links), FileStatus::NotAFile);
        // This device delivers zeros without end, so reading until the end of the file would never
        // finish.
        EXPECT_EQ(ReadRegularFile("/dev/zero", 4096, out, links), FileStatus::NotAFile);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(RegularFileTest, ALinkIsFollowedOnlyWhenAllowed) {
    Write("real.png", 10);
    fs::create_symlink(Path("real.png"), Path("link.png"));
    Bytes out;
    EXPECT_EQ(ReadRegularFile(Path("link.png"), 4096, out, Links::Follow), FileStatus::Read);
    EXPECT_EQ(out.size(), 10u);
    // out still holds the 10 bytes of the followed read, so the check below shows that refusing a
    // link empties it too.
    EXPECT_EQ(ReadRegularFile(Path("link.png"), 4096, out, Links::Refuse), FileStatus::NotAFile);
    EXPECT_TRUE(out.empty());
}

// The file read is removed; one that has taken its place since, or a link
// to it, is not.
TEST_F(RegularFileTest, RemovesOnlyTheFileThatWasRead) {
    Write("shot.png", 10);
    FileIdentity read;
    Bytes out;
    ASSERT_EQ(ReadRegularFile(Path("shot.png"), 4096, out, Links::Refuse, &read), FileStatus::Read);

    fs::rename(Path("shot.png"), Path("kept.png"));
    Write("shot.png", 10);  // another file under the same name
    EXPECT_FALSE(RemoveReadFile(Path("shot.png"), read));
    EXPECT_TRUE(fs::exists(Path("shot.png")));

    fs::remove(Path("shot.png"));
    fs::create_symlink(Path("kept.png"), Path("shot.png"));
    EXPECT_FALSE(RemoveReadFile(Path("shot.png"), read));
    EXPECT_TRUE(fs::exists(Path("kept.png")));

    EXPECT_TRUE(RemoveReadFile(Path("kept.png"), read));
    EXPECT_FALSE(fs::exists(Path("kept.png")));
}

// A regular file too large to read is still found, and can be removed;
// what is no regular file (a folder, a pipe, a link) names nothing that
// could be.
TEST_F(RegularFileTest, FindsARegularFileEvenUnreadButNothingElse) {
    Write("large.png", 5000);
    FileIdentity found;
    Bytes out;
    ASSERT_EQ(ReadRegularFile(Path("large.png"), 4096, out, Links::Refuse, &found), FileStatus::TooLarge);
    EXPECT_TRUE(found.known());
    EXPECT_TRUE(RemoveReadFile(Path("large.png"), found));
    EXPECT_FALSE(fs::exists(Path("large.png")));

    Write("target.png", 10);
    fs::create_symlink(Path("target.png"), Path("link.png"));
    fs::create_directory(Path("dir.png"));
    ASSERT_EQ(mkfifo(Path("pipe.png").c_str(), 0600), 0);
    for (const char* name : {"link.png", "dir.png", "pipe.png"}) {
        found = {1, 1};  // left from an earlier file
        EXPECT_EQ(ReadRegularFile(Path(name), 4096, out, Links::Refuse, &found), FileStatus::NotAFile) << name;
        EXPECT_FALSE(found.known()) << name;
        EXPECT_FALSE(RemoveReadFile(Path(name), found)) << name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(Path(name)))) << name;
    }
    EXPECT_TRUE(fs::exists(Path("target.png")));
}
#endif

}  // namespace
}  // namespace deskhunt
