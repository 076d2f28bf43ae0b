// Every file the platform writes (PDF pages, SVG and PNG pictures, metafiles) on a full and
// on a read-only file system: each writer answers the failure with the system's reason and
// leaves the earlier file as it was, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/com/codepage.h"
#include "platform/com/sync.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/print_dc.h"
#include "platform/win32/atomic_file.h"
#include "tests/platform/small_file_system.h"

namespace {

// A writer puts a small picture at the path; true when it says the file was written.
struct Writer {
  const char* name;
  // On failure the reason must still be in GetLastError when the function returns, because the
  // test reads it there.
  std::function<bool(const std::string& path)> write;
};

HENHMETAFILE SmallMetafile() {
  // With no file name the metafile stays in memory, so making it cannot fail for want of disk
  // space. The caller deletes it.
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  Rectangle(dc, 0, 0, 40, 30);
  return CloseEnhMetaFile(dc);
}

const Writer kWriters[] = {
    {"a printed page (PDF)",
     [](const std::string& path) {
       HDC dc = CreateDCW(u"winspool", u"Office Printer", nullptr, nullptr);
       const std::u16string output = platform::Utf8ToUtf16(path);
       const DOCINFOW info{sizeof(DOCINFOW), u"Page", output.c_str(), nullptr, 0};
       // The print calls report success as a value above zero, and the chain stops at the first
       // one that fails.
       bool ok = StartDocW(dc, &info) > 0 && StartPage(dc) > 0;
       if (ok) {
         Rectangle(dc, 100, 100, 2000, 1500);
         TextOutW(dc, 200, 200, u"Page", 4);
         ok = EndPage(dc) > 0 && EndDoc(dc) > 0;
       }
       // Cleaning up may change the last error, so the reason is held across DeleteDC and put
       // back. The writers below that clean up after a failure do the same.
       const DWORD error = GetLastError();
       DeleteDC(dc);
       SetLastError(error);
       return ok;
     }},
    {"an SVG DC",
     [](const std::string& path) {
       HDC dc = platform::CreateSvgDC(path, 200, 100);
       if (!dc) return false;
       Ellipse(dc, 0, 0, 200, 100);
       return platform::CloseSvgDC(dc);
     }},
    {"a PNG of an image DC",
     [](const std::string& path) {
       HDC dc = platform::CreateImageDC(64, 48);
       Ellipse(dc, 0, 0, 64, 48);
       const bool ok = platform::SaveDCAsPng(dc, path);
       const DWORD error = GetLastError();
       DeleteDC(dc);
       SetLastError(error);
       return ok;
     }},
    {"a metafile recorded into a file",
     [](const std::string& path) {
       const std::u16string name = platform::Utf8ToUtf16(path);
       HDC dc = CreateEnhMetaFileW(nullptr, name.c_str(), nullptr, nullptr);
       Rectangle(dc, 0, 0, 40, 30);
       HENHMETAFILE metafile = CloseEnhMetaFile(dc);
       // After a failure there is nothing to delete, so no call comes between the error and the
       // test's reading of it.
       if (metafile) DeleteEnhMetaFile(metafile);
       return metafile != nullptr;
     }},
    {"a metafile copied into a file",
     [](const std::string& path) {
       HENHMETAFILE metafile = SmallMetafile();
       const std::u16string name = platform::Utf8ToUtf16(path);
       HENHMETAFILE copy = CopyEnhMetaFileW(metafile, name.c_str());
       const DWORD error = GetLastError();
       DeleteEnhMetaFile(metafile);
       if (copy) DeleteEnhMetaFile(copy);
       SetLastError(error);
       return copy != nullptr;
     }},
    {"a metafile saved as SVG",
     [](const std::string& path) {
       HENHMETAFILE metafile = SmallMetafile();
       const bool ok = platform::SaveEnhMetaFileAsSvg(metafile, path);
       const DWORD error = GetLastError();
       DeleteEnhMetaFile(metafile);
       SetLastError(error);
       return ok;
     }},
};

TEST(FileWriters, AFullOrReadOnlyFileSystemKeepsTheEarlierFile) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    // A new file system for each writer, so a full or read-only state does not carry over to the
    // next one.
    test_fs::SmallFileSystem disk;
    const std::string path = disk.Path("picture");
    ASSERT_TRUE(writer.write(path)) << GetLastError();
    // These bytes are what both failures below must leave in place.
    const std::string earlier = test_fs::ReadBytes(path);
    ASSERT_FALSE(earlier.empty());

    if (disk.Usable()) {
      disk.Fill();
      // Cleared first, so that an older error cannot pass for the writer's own reason.
      SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(writer.write(path));
      EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
      EXPECT_EQ(test_fs::ReadBytes(path), earlier);
      // Just these two names: a failed write must not leave a temporary file behind.
      EXPECT_EQ(test_fs::FolderEntries(disk.Folder()),
                (std::vector<std::string>{"filler", "picture"}));
      // The filler goes, so that the next failure comes from the read-only state and not from lack
      // of space.
      std::filesystem::remove(disk.Folder() / "filler");
    }
    disk.MakeReadOnly();
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(writer.write(path));
    EXPECT_EQ(GetLastError(), disk.Usable() ? ERROR_WRITE_PROTECT : ERROR_ACCESS_DENIED);
    EXPECT_EQ(test_fs::ReadBytes(path), earlier);
  }
  // The loop has already run its read-only checks by now; the skip reports that the full-disk part
  // was left out.
  test_fs::SmallFileSystem probe;
  if (!probe.Usable()) GTEST_SKIP() << "the full file system: " << probe.SkipReason();
}

}  // namespace
