/*
 * Checks the clipboard's rules together with the global memory blocks that carry its data. The
 * usual path is to open, empty, set one handle per format and close; from a successful set on, the
 * clipboard owns the handle and frees it when the format is set again or the clipboard is emptied.
 * The tests prove such a release by asking for the size of the old handle and expecting 0.
 * Clipboard content and forced allocation failures outlast a single test, so the fixture resets
 * them.
 */
#include "platform/win32/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "platform/com/sync.h"

namespace {

class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetClipboard(); }
  void TearDown() override {
    // A value of -1 lifts the allocation limit, so that it cannot reach the next test.
    platform::FailGlobalAllocAfter(-1);
    platform::ResetClipboard();
  }
  static HGLOBAL Text(std::u16string_view text) {
    // The size is in bytes and includes the terminator: "x" takes (1 + 1) * 2 = 4 bytes, which is
    // why it later fails as a METAFILEPICT.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    auto* units = static_cast<char16_t*>(GlobalLock(block));
    std::copy(text.begin(), text.end(), units);
    units[text.size()] = 0;
    GlobalUnlock(block);
    return block;
  }
  static HENHMETAFILE Picture() {
    // The frame is in hundredths of a millimetre, so this is 10 by 5 mm; its width comes back as
    // xExt 1000 in the round trip.
    const RECT frame{0, 0, 1000, 500};
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    Rectangle(dc, 0, 0, 10, 10);
    return CloseEnhMetaFile(dc);
  }
};

// The tests only compare this handle; no window stands behind it.
const HWND kView = reinterpret_cast<HWND>(uintptr_t{0x1234});

TEST_F(Clipboard, ViewCopyRoundTrip) {
  ASSERT_TRUE(OpenClipboard(kView));
  EXPECT_EQ(GetOpenClipboardWindow(), kView);
  ASSERT_TRUE(EmptyClipboard());
  HENHMETAFILE metafile = Picture();
  // The picture is made while the metafile still belongs to the test, before the clipboard takes
  // it over.
  HGLOBAL picture = platform::CreateMetaFilePict(metafile, nullptr);
  HGLOBAL text = Text(u"bin\tcount\r\n0\t5");
  EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, metafile), metafile);
  EXPECT_EQ(SetClipboardData(CF_METAFILEPICT, picture), picture);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), text);
  ASSERT_TRUE(CloseClipboard());

  // What the host reads back.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(CountClipboardFormats(), 3);
  EXPECT_EQ(platform::ClipboardText(), u"bin\tcount\r\n0\t5");
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::vector<UINT> formats;
  // Zero starts the walk and also ends it. The formats come back in the order they were set, not
  // by their numbers.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
  EXPECT_EQ(formats, (std::vector<UINT>{CF_ENHMETAFILE, CF_METAFILEPICT, CF_UNICODETEXT}));
  auto held = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
  EXPECT_EQ(platform::EnhMetaFileLines(held), (std::vector<std::string>{"Rectangle(0,0,10,10)"}));
  auto* pict = static_cast<METAFILEPICT*>(GlobalLock(GetClipboardData(CF_METAFILEPICT)));
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(pict->xExt, 1000);
  EXPECT_EQ(GetMetaFileBitsEx(pict->hMF, 0, nullptr) > 0, true);
  // The inner handle is copied out now because the block that holds it is freed with the
  // clipboard's content.
  const HMETAFILE inner = pict->hMF;
  GlobalUnlock(GetClipboardData(CF_METAFILEPICT));
  // Opening with a null window did not change the owner, which is still the window that emptied
  // the clipboard.
  EXPECT_EQ(GetClipboardOwner(), kView);
  // Emptying frees what the clipboard held.
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetEnhMetaFileHeader(metafile, 0, nullptr), 0u);
  // The metafile inside the METAFILEPICT has to go too, not just the block around it.
  EXPECT_EQ(GetMetaFileBitsEx(inner, 0, nullptr), 0u);
  EXPECT_EQ(GlobalSize(text), 0u);
  EXPECT_EQ(platform::ClipboardText(), std::nullopt);
  CloseClipboard();
}

TEST_F(Clipboard, OpeningAndSettingFollowTheRules) {
  HGLOBAL text = Text(u"x");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), nullptr);  // not open: still the caller's
  EXPECT_FALSE(CloseClipboard());
  EXPECT_FALSE(EmptyClipboard());
  platform::SetClipboardBusy(true);
  EXPECT_FALSE(OpenClipboard(kView));
  platform::SetClipboardBusy(false);
  ASSERT_TRUE(OpenClipboard(kView));
  EXPECT_FALSE(OpenClipboard(kView));                           // one opening at a time
  EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, text), nullptr);   // not a metafile
  EXPECT_EQ(SetClipboardData(CF_METAFILEPICT, text), nullptr);  // too small for a METAFILEPICT
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, reinterpret_cast<HANDLE>(uintptr_t{0x42})), nullptr);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);
  // Setting a format again frees the data it replaces.
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), text);
  HGLOBAL second = Text(u"yz");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, second), second);
  EXPECT_EQ(GlobalSize(text), 0u);
  EXPECT_EQ(CountClipboardFormats(), 1);
  CloseClipboard();
  EXPECT_EQ(platform::ClipboardText(), u"yz");
}

TEST_F(Clipboard, RegisteredFormatsAreSharedByName) {
  const UINT a = RegisterClipboardFormatW(u"Neuvane Histogram");
  // Registered formats lie from 0xC000 upwards, clear of the predefined ones.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatW(u"NEUVANE histogram"), a);
  EXPECT_NE(RegisterClipboardFormatW(u"Other"), a);
  EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
  char16_t name[8];
  // Eight units leave room for seven characters and the terminator, so the longer name is cut at
  // the space.
  EXPECT_EQ(GetClipboardFormatNameW(a, name, 8), 7);
  EXPECT_EQ(std::u16string(name), u"Neuvane");
  EXPECT_EQ(GetClipboardFormatNameW(CF_TEXT, name, 8), 0);
}

TEST_F(Clipboard, GlobalBlocksLockFreeAndFail) {
  HGLOBAL fixed = GlobalAlloc(GPTR, 16);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalLock(fixed), fixed);  // a fixed block is its own address
  // GPTR asks for fixed and zeroed memory, so even the last byte reads 0.
  EXPECT_EQ(static_cast<BYTE*>(GlobalLock(fixed))[15], 0);
  EXPECT_EQ(GlobalSize(fixed), 16u);
  HGLOBAL movable = GlobalAlloc(GMEM_MOVEABLE, 4);
  void* address = GlobalLock(movable);
  EXPECT_NE(address, movable);
  EXPECT_EQ(GlobalLock(movable), address);
  // Two locks are held: the first unlock leaves one and returns true. The second reaches zero and
  // returns false, and only ERROR_SUCCESS tells that from a failure.
  EXPECT_TRUE(GlobalUnlock(movable));  // still locked once
  EXPECT_FALSE(GlobalUnlock(movable));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(GlobalFree(movable), nullptr);
  // GlobalFree returns null on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(movable), movable);  // a second free is refused
  EXPECT_EQ(GlobalLock(movable), nullptr);
  EXPECT_EQ(GlobalFree(fixed), nullptr);
  // One more allocation succeeds and the following one fails, until -1 lifts the limit.
  platform::FailGlobalAllocAfter(1);
  HGLOBAL one = GlobalAlloc(GMEM_FIXED, 1);
  EXPECT_NE(one, nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  platform::FailGlobalAllocAfter(-1);
  GlobalFree(one);
  // A request for 2^50 bytes has to come back as null.
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_T{1} << 50), nullptr);
}

}  // namespace
