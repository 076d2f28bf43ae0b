/*
 * Checks that a file is replaced as a whole: new bytes gather in a temporary file beside the
 * target and take its place at the commit, so a failed or abandoned write leaves the earlier
 * content. Most checks come in pairs, the target's bytes and then the folder's listing, which
 * would show a leftover temporary file. Failures are provoked through the system itself, with
 * device files, unusable paths, a file size limit and a small file system that is filled or made
 * read-only. The expected messages join the path with the system's reason text.
 */
#include "platform/win32/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/small_file_system.h"

namespace {

namespace fs = std::filesystem;
using platform::AtomicFile;
using platform::WriteFileAtomically;
using test_fs::FolderEntries;
using test_fs::ReadBytes;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side out of each
    // other's folders.
    folder = fs::temp_directory_path() /
             ("atomic-file-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, and files left in a folder of the same name would upset the
    // exact listings expected below.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
};

TEST_F(AtomicFileTest, ReplacesTheFileKeepingItsPermissions) {
  const std::string target = (folder / "table.csv").string();
  ASSERT_TRUE(WriteFileAtomically(target, std::string_view("first")));
  EXPECT_EQ(ReadBytes(target), "first");
  // The mode is set by hand so that the stat below shows whether the replacement takes over the
  // permissions of the file it replaces.
  chmod(target.c_str(), 0640);

  // Written in pieces larger than the buffer, the file appears only at the commit.
  AtomicFile file(target);
  const std::string piece(100000, 'x');
  EXPECT_TRUE(file.Write(piece));
  EXPECT_TRUE(file.Write(std::string_view("end")));
  // By now 100003 bytes have been accepted, yet a reader of the target still sees the earlier
  // content.
  EXPECT_EQ(ReadBytes(target), "first");
  ASSERT_TRUE(file.Commit()) << file.Message();
  EXPECT_FALSE(file.Commit()) << "runs once";
  EXPECT_EQ(ReadBytes(target), piece + "end");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"table.csv"});

  {
    // The inner scope runs the destructor before the checks; without a commit it has to remove the
    // temporary file.
    AtomicFile abandoned(target);
    abandoned.Write(std::string_view("never"));
  }
  EXPECT_EQ(ReadBytes(target), piece + "end") << "no commit, no change";
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"table.csv"});
}

TEST_F(AtomicFileTest, ALinkIsFollowedAndADeviceWrittenThrough) {
  const fs::path real = folder / "real.txt";
  ASSERT_TRUE(WriteFileAtomically(real.string(), std::string_view("old")));
  // The link's text is relative, so it has to be resolved against the link's own folder, not the
  // working directory.
  fs::create_symlink("real.txt", folder / "link.txt");
  ASSERT_TRUE(WriteFileAtomically((folder / "link.txt").string(), std::string_view("new")));
  // A rename onto the link's path would leave a plain file here and the old text in real.txt;
  // these two checks together rule that out.
  EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
  EXPECT_EQ(ReadBytes(real), "new");

  EXPECT_TRUE(WriteFileAtomically("/dev/null", std::string_view("gone")));
  // Putting a new file in place of the path would destroy the device node, so its type is checked
  // after the write.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  std::string message;
  // On Linux, writes to /dev/full fail with ENOSPC, which tests the message without filling a
  // disk.
  EXPECT_FALSE(WriteFileAtomically("/dev/full", std::string_view("x"), &message));
  EXPECT_EQ(message, "cannot write \"/dev/full\": No space left on device");
}

// A writer of its own (a database library) fills the temporary file by name; Commit puts what
// it wrote in place, and no commit leaves the target as it was.
TEST_F(AtomicFileTest, AnotherWriterMayFillTheTemporaryFileByName) {
  const std::string target = (folder / "doc.kymo").string();
  ASSERT_TRUE(WriteFileAtomically(target, std::string_view("old")));
  {
    AtomicFile file(target);
    ASSERT_FALSE(file.TemporaryPath().empty());
    EXPECT_EQ(fs::path(file.TemporaryPath()).parent_path(), folder) << "beside the target";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes it
    // before the next check or the commit.
    std::ofstream(file.TemporaryPath(), std::ios::binary) << "written by name";
    EXPECT_EQ(ReadBytes(target), "old");
  }
  EXPECT_EQ(ReadBytes(target), "old") << "abandoned";
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"doc.kymo"});
  AtomicFile file(target);
  std::ofstream(file.TemporaryPath(), std::ios::binary) << "written by name";
  ASSERT_TRUE(file.Commit()) << file.Message();
  EXPECT_EQ(ReadBytes(target), "written by name");
  EXPECT_TRUE(file.TemporaryPath().empty());

  AtomicFile device("/dev/null");
  EXPECT_TRUE(device.TemporaryPath().empty()) << "written straight through: no temporary file";
}

TEST_F(AtomicFileTest, PathsThatCannotBeWrittenAreNamedWithTheReason) {
  fs::create_directories(folder / "taken");
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case kCases[] = {
      {(folder / "missing" / "out.csv").string(), "No such file or directory"},
      {(folder / "taken").string(), "Is a directory"},
      {folder.string() + "/", "Is a directory"},
      {"", "No such file or directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    AtomicFile file(c.path);
    // The path is already found unusable at construction; the later calls return false and the
    // message still gives that first reason.
    EXPECT_TRUE(file.Failed());
    EXPECT_FALSE(file.Write(std::string_view("x")));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Message(), "cannot write \"" + c.path + "\": " + c.reason);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"taken"});
  }
}

TEST_F(AtomicFileTest, AFileSizeLimitHalfWayKeepsTheEarlierFile) {
  const std::string target = (folder / "spikes.nex").string();
  ASSERT_TRUE(WriteFileAtomically(target, std::string(10, '\1')));
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Passing the limit raises SIGXFSZ, which ends the process by default; when it is ignored, the
  // write fails with EFBIG instead.
  void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit drops, so the saved value can be restored without privileges. The earlier
  // 10 bytes fit under 100, the 500000 do not.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  const bool written = WriteFileAtomically(target, std::string(500000, '\2'), &message);
  // Limit and handler apply to the whole process, so both are restored before any check can print
  // or return.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(message, "cannot write \"" + target + "\": File too large");
  EXPECT_EQ(ReadBytes(target), std::string(10, '\1'));
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"spikes.nex"});
}

TEST(AtomicFileOnASmallFileSystem, AFullOrReadOnlyFileSystemKeepsTheEarlierFile) {
  test_fs::SmallFileSystem disk;
  const std::string target = disk.Path("summary.txt");
  ASSERT_TRUE(WriteFileAtomically(target, std::string_view("earlier summary")));
  if (disk.Usable()) {
    disk.Fill();
    std::string message;
    EXPECT_FALSE(WriteFileAtomically(target, std::string(3000, 's'), &message));
    EXPECT_EQ(message, "cannot write \"" + target + "\": No space left on device");
    EXPECT_EQ(ReadBytes(target), "earlier summary");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(FolderEntries(disk.Folder()), (std::vector<std::string>{"filler", "summary.txt"}));
    // With the filler gone, the next failure can only come from the read-only state, not from lack
    // of space.
    fs::remove(disk.Folder() / "filler");
  }
  disk.MakeReadOnly();
  std::string message;
  EXPECT_FALSE(WriteFileAtomically(target, std::string_view("later"), &message));
  EXPECT_EQ(message, "cannot write \"" + target + "\": " + disk.ReadOnlyReason());
  EXPECT_EQ(ReadBytes(target), "earlier summary");
  // The skip comes last so that the read-only half still runs where the full-disk half cannot.
  if (!disk.Usable()) GTEST_SKIP() << "the full file system: " << disk.SkipReason();
}

}  // namespace
