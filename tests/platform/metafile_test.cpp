/*
 * Records drawing into enhanced metafiles and checks what comes back when they are played, scaled,
 * nested, copied, or turned into bytes, files, SVG and the Windows metafile form. Most tests start
 * from Picture and compare the lines of a metafile, or of a recording DC it was played on, with
 * kPictureLines; tests about placement read pixels from an image DC instead. A metafile DC yields
 * its metafile through CloseEnhMetaFile, and the handle then has to be deleted on its own.
 */
#include "platform/gdi/metafile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/clipboard.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"

namespace {

using Lines = std::vector<std::string>;

// The picture the tests record: a frame of (0, 0, 2000, 1000) in 0.01 mm on the screen.
HENHMETAFILE Picture(HDC reference = nullptr) {
  const RECT frame{0, 0, 2000, 1000};
  HDC dc = CreateEnhMetaFileW(reference, nullptr, &frame, u"test");
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
  SelectObject(dc, pen);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 40, 20);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  const RECT box{10, 10, 30, 20};
  FillRect(dc, &box, brush);
  SetTextColor(dc, RGB(0, 128, 0));
  TextOutW(dc, 2, 3, u"Hi", 2);
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  // The pen and brush go while the metafile lives on, so its records must carry their own
  // description of both. Closing first also means the pen is no longer selected into a live DC
  // when it is deleted.
  DeleteObject(pen);
  DeleteObject(brush);
  return metafile;
}

// One line for each recorded call of Picture, in order, so a change there needs the same change
// here. Creating the pen and brush leaves no line; they show up where they are used, in
// SelectObject and FillRect.
const Lines kPictureLines = {
    "SelectObject(pen PS_SOLID 0 RGB(255,0,0))",
    "MoveToEx(0,0)",
    "LineTo(40,20)",
    "FillRect((10,10,30,20),brush BS_SOLID RGB(0,0,255))",
    "SetTextColor(RGB(0,128,0))",
    "TextOutW(2,3,\"Hi\")",
};

TEST(EnhMetaFiles, RecordPlayAndRecordAgain) {
  HENHMETAFILE metafile = Picture();
  ASSERT_NE(metafile, nullptr);
  EXPECT_EQ(platform::EnhMetaFileLines(metafile), kPictureLines);
  // The frame is 75.6 x 37.8 screen pixels; played into a rectangle of that size it maps 1:1.
  HDC dc = platform::CreateRecordingDC(200, 100);
  // A colour the picture does not use. Playing sets RGB(0,128,0), so finding 9, 9, 9 afterwards
  // proves the state was restored.
  SetTextColor(dc, RGB(9, 9, 9));
  // Drops the line SetTextColor just left, so the first recorded line is the play itself.
  platform::ClearRecording(dc);
  // 20 mm * 1920 / 508 = 75.6 and 10 mm * 1080 / 286 = 37.8, rounded up to whole pixels.
  const RECT rect{0, 0, 76, 38};
  ASSERT_TRUE(PlayEnhMetaFile(dc, metafile, &rect));
  Lines played = platform::RecordedLines(dc);
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played.front(), "PlayEnhMetaFile((0,0,76,38))");
  // Without the line for the play call, the rest must equal the recorded picture.
  played.erase(played.begin());
  EXPECT_EQ(played, kPictureLines);
  EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9));  // the DC's own state is back
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  DeleteDC(dc);

  ENHMETAHEADER header{};
  // A null buffer asks for the size needed.
  ASSERT_EQ(GetEnhMetaFileHeader(metafile, 0, nullptr), sizeof header);
  ASSERT_EQ(GetEnhMetaFileHeader(metafile, sizeof header, &header), sizeof header);
  EXPECT_EQ(header.dSignature, ENHMETA_SIGNATURE);
  EXPECT_EQ(header.rclFrame, (RECT{0, 0, 2000, 1000}));
  EXPECT_EQ(header.szlDevice, (SIZE{1920, 1080}));
  EXPECT_EQ(header.szlMillimeters, (SIZE{508, 286}));
  // The header and the closing record count too, so six lines make eight records.
  EXPECT_EQ(header.nRecords, kPictureLines.size() + 2);
  // Bounds: the line from (0, 0) and the text cell reach furthest (inclusive, reference pixels).
  EXPECT_LE(header.rclBounds.left, 0);
  // LineTo leaves out its end point, so the line to x = 40 has its last pixel at 39.
  EXPECT_GE(header.rclBounds.right, 39);
  // A buffer too small for the header gets 0, not a partial header.
  EXPECT_EQ(GetEnhMetaFileHeader(metafile, 10, &header), 0u);
  EXPECT_TRUE(DeleteEnhMetaFile(metafile));
  // A deleted handle must be recognised as such, by a second delete as well as by the header query
  // below.
  EXPECT_FALSE(DeleteEnhMetaFile(metafile));
  EXPECT_EQ(GetEnhMetaFileHeader(metafile, 0, nullptr), 0u);
}

TEST(EnhMetaFiles, PlayScalesTheFrameOntoTheRectangle) {
  // A frame of exactly 100 x 50 reference pixels, drawn full, played at twice the size.
  HDC reference = platform::CreateRecordingDC();
  // Pixels turned into 0.01 mm with the screen's 1920 pixels in 508 mm and 1080 in 286 mm. Integer
  // division gives 2645 and 1324, which is 99.97 by 49.997 pixels, a hair under the intended 100
  // by 50.
  const RECT frame{0, 0, 100 * 508 * 100 / 1920, 50 * 286 * 100 / 1080};
  HDC dc = CreateEnhMetaFileW(reference, nullptr, &frame, nullptr);
  const RECT all{0, 0, 100, 50};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  HDC image = platform::CreateImageDC(300, 150);
  // 200 by 100 pixels, twice the frame, and away from the origin so that a lost offset shows too.
  const RECT target{50, 20, 250, 120};
  PlayEnhMetaFile(image, metafile, &target);
  // The samples lie just outside and just inside the target's edges, x = 49 against 51 and 247
  // against 252. The gap leaves room for rounding at the edge.
  EXPECT_EQ(GetPixel(image, 49, 60), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(image, 51, 21), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(image, 247, 117), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(image, 252, 60), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(image, 150, 123), RGB(255, 255, 255));
  // The player's clipping holds: the metafile cannot draw outside it.
  const RECT white{0, 0, 300, 150};
  // Back to white, so black found below can only come from the second play.
  FillRect(image, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The clip ends at x = 100, inside the target that runs from 50 to 250, so a play that ignored
  // it would blacken x = 101.
  IntersectClipRect(image, 0, 0, 100, 150);
  PlayEnhMetaFile(image, metafile, &target);
  // The clip is lifted before the pixels are read, because the point at x = 101 lies outside it.
  SelectClipRgn(image, nullptr);
  EXPECT_EQ(GetPixel(image, 99, 60), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(image, 101, 60), RGB(255, 255, 255));
  DeleteDC(image);
  DeleteDC(reference);
  DeleteEnhMetaFile(metafile);
}

// A rectangle wider than an int holds (a frame or a nested play read from a metafile's bytes)
// still places the picture over it, not mirrored.
TEST(EnhMetaFiles, PlayOntoARectangleWiderThanAnInt) {
  HDC reference = platform::CreateRecordingDC();
  const RECT frame{0, 0, 100 * 508 * 100 / 1920, 50 * 286 * 100 / 1080};
  HDC dc = CreateEnhMetaFileW(reference, nullptr, &frame, nullptr);
  const RECT all{0, 0, 100, 50};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  HDC image = platform::CreateImageDC(300, 150);
  // The width is 3000000000. Subtracted in 32 bits it would wrap to -1294967296, and a negative
  // width mirrors the picture or moves it off the image. The rectangle covers the whole image, so
  // its middle must be black.
  const RECT target{-1500000000, -1500000000, 1500000000, 1500000000};
  ASSERT_TRUE(PlayEnhMetaFile(image, metafile, &target));
  EXPECT_EQ(GetPixel(image, 150, 75), RGB(0, 0, 0));
  DeleteDC(image);
  DeleteDC(reference);
  DeleteEnhMetaFile(metafile);
}

TEST(EnhMetaFiles, MetafileInMetafileKeepsItsPlacement) {
  HENHMETAFILE inner = Picture();
  // Twice the inner frame each way, about 151 by 76 pixels, which is the rectangle it is played
  // into below.
  const RECT frame{0, 0, 4000, 2000};
  HDC outer = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  // 76 by 38 pixels, the inner picture's own size, moved by (10, 10).
  const RECT place{10, 10, 86, 48};
  PlayEnhMetaFile(outer, inner, &place);
  HENHMETAFILE both = CloseEnhMetaFile(outer);
  ASSERT_EQ(platform::EnhMetaFileLines(both).size(), 1u);  // the inner one as a whole
  HDC dc = platform::CreateRecordingDC();
  const RECT rect{0, 0, 151, 76};
  PlayEnhMetaFile(dc, both, &rect);
  const Lines lines = platform::RecordedLines(dc);
  // The outer play, the nested play and the six lines of the inner picture.
  ASSERT_EQ(lines.size(), kPictureLines.size() + 2);
  EXPECT_EQ(lines[1], "PlayEnhMetaFile((10,10,86,48))");
  DeleteDC(dc);
  DeleteEnhMetaFile(inner);
  DeleteEnhMetaFile(both);
}

TEST(EnhMetaFiles, BytesRoundTripAndDamageIsRefused) {
  HENHMETAFILE metafile = Picture();
  // A null buffer asks for the byte count, as with the header.
  const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> bytes(size);
  ASSERT_EQ(GetEnhMetaFileBits(metafile, size, bytes.data()), size);
  // One byte short: nothing is returned, so callers can't mistake a cut copy for a full one.
  EXPECT_EQ(GetEnhMetaFileBits(metafile, size - 1, bytes.data()), 0u);
  HENHMETAFILE copy = SetEnhMetaFileBits(size, bytes.data());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(platform::EnhMetaFileLines(copy), kPictureLines);
  DeleteEnhMetaFile(copy);
  // Every cut is refused, and so are a wrong magic and a count larger than what follows.
  for (UINT cut = 0; cut < size; ++cut)
    EXPECT_EQ(SetEnhMetaFileBits(cut, bytes.data()), nullptr) << cut;
  std::vector<BYTE> damaged = bytes;
  damaged[0] = 'X';
  EXPECT_EQ(SetEnhMetaFileBits(size, damaged.data()), nullptr);
  damaged = bytes;
  // Comes to 66. The description is a 4-byte length followed by "test" as four 2-byte units, so
  // renaming the picture in Picture moves this offset.
  const size_t recordCount =
      4 + 2 + 4 * 12 + 4 + 2 * 4;  // magic, version, rects and sizes, description
  // The count is stored low byte first. Setting its lowest and highest bytes makes it at least
  // 0x7F0000FF, far more records than the remaining bytes could hold.
  damaged[recordCount] = 0xFF;
  damaged[recordCount + 3] = 0x7F;
  EXPECT_EQ(SetEnhMetaFileBits(size, damaged.data()), nullptr);
  EXPECT_EQ(SetEnhMetaFileBits(size, nullptr), nullptr);
  // Any byte changed: refused, or a metafile that plays without harm.
  HDC image = platform::CreateImageDC(80, 40);
  const RECT rect{0, 0, 80, 40};
  // Each byte takes three values in turn. In the top byte of a signed field they give a small, a
  // huge positive and a negative number, which covers sizes, counts and coordinates alike.
  for (size_t i = 0; i < size; ++i)
    for (BYTE value : {BYTE{0x00}, BYTE{0x7F}, BYTE{0xFF}}) {
      damaged = bytes;
      damaged[i] = value;
      if (HENHMETAFILE m = SetEnhMetaFileBits(size, damaged.data())) {
        PlayEnhMetaFile(image, m, &rect);
        DeleteEnhMetaFile(m);
      }
    }
  DeleteDC(image);
  // The Windows-metafile form is not an enhanced one.
  std::vector<BYTE> windows(GetWinMetaFileBits(metafile, 0, nullptr, MM_ANISOTROPIC, nullptr));
  GetWinMetaFileBits(metafile, static_cast<UINT>(windows.size()), windows.data(), MM_ANISOTROPIC,
                     nullptr);
  EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(windows.size()), windows.data()), nullptr);
  // The reverse holds too: enhanced bytes are refused by the function for Windows metafiles.
  EXPECT_EQ(SetMetaFileBitsEx(size, bytes.data()), nullptr);
  DeleteEnhMetaFile(metafile);
}

// Bytes may describe a frame more pixels wide than an int holds: the Windows metafile's window
// extent stops at the int range's end instead of wrapping round.
TEST(EnhMetaFiles, WindowsFormOfAFrameWiderThanAnInt) {
  HENHMETAFILE metafile = Picture();
  std::vector<BYTE> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
  GetEnhMetaFileBits(metafile, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(metafile);
  // Writes a 32-bit value low byte first. Going through uint32_t makes the shifts well defined for
  // negatives: -1000 is 0xFFFFFC18 and is stored as 18 FC FF FF.
  const auto put = [&bytes](size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(uint32_t(value) >> (8 * i));
  };
  // Offsets 6, 38 and 46. The frame follows magic and version; two rectangles of 16 bytes, the
  // frame being one of them, come before the device size in pixels, and 8 bytes later the size in
  // millimetres.
  constexpr size_t kFrame = 4 + 2, kDevicePixels = kFrame + 2 * 16, kDeviceMm = kDevicePixels + 8;
  put(kFrame, -1000);                // frame from -10 mm ...
  // The frame now runs from -10 mm to 20 mm. At 2^31 - 1 pixels per millimetre its 30 mm are about
  // 64 billion pixels, well past an int.
  put(kDevicePixels, INT32_MAX);     // ... on a device of 2^31 - 1 pixels in 1 mm
  put(kDeviceMm, 1);
  metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(metafile, nullptr);
  std::vector<BYTE> windows(GetWinMetaFileBits(metafile, 0, nullptr, MM_ANISOTROPIC, nullptr));
  ASSERT_FALSE(windows.empty());
  GetWinMetaFileBits(metafile, static_cast<UINT>(windows.size()), windows.data(), MM_ANISOTROPIC,
                     nullptr);
  HMETAFILE picture = SetMetaFileBitsEx(static_cast<UINT>(windows.size()), windows.data());
  ASSERT_NE(picture, nullptr);
  HDC dc = platform::CreateRecordingDC();
  PlayMetaFile(dc, picture);
  const Lines lines = platform::RecordedLines(dc);
  ASSERT_GE(lines.size(), 4u);  // SaveDC, the mapping mode, the window's origin and extent
  // Only the width is capped. The height keeps the untouched vertical values, 10 mm * 1080 / 286 =
  // 37.8, rounded to 38.
  EXPECT_EQ(lines[3], "SetWindowExtEx(2147483647,38)");
  DeleteDC(dc);
  DeleteMetaFile(picture);
  DeleteEnhMetaFile(metafile);
}

TEST(EnhMetaFiles, CopiesFilesAndSvg) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "neuvane_metafile";
  std::filesystem::create_directories(folder);
  HENHMETAFILE metafile = Picture();
  // A null file name makes a copy in memory.
  HENHMETAFILE copy = CopyEnhMetaFileW(metafile, nullptr);
  DeleteEnhMetaFile(metafile);
  EXPECT_EQ(platform::EnhMetaFileLines(copy), kPictureLines);  // a copy outlives its original
  const std::u16string file = (folder / "p.nvem").u16string();
  // With a file name the call writes the file and also returns a metafile handle, which must be
  // deleted like the rest.
  HENHMETAFILE written = CopyEnhMetaFileW(copy, file.c_str());
  ASSERT_NE(written, nullptr);
  HENHMETAFILE read = GetEnhMetaFileW(file.c_str());
  EXPECT_EQ(platform::EnhMetaFileLines(read), kPictureLines);
  const std::string svg = (folder / "p.svg").string();
  ASSERT_TRUE(platform::SaveEnhMetaFileAsSvg(copy, svg));
  std::ifstream in(svg);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<svg"), std::string::npos);
  // The folder "no" does not exist. Saving reports failure and does not create it.
  EXPECT_FALSE(platform::SaveEnhMetaFileAsSvg(copy, (folder / "no" / "p.svg").string()));
  EXPECT_FALSE(platform::SaveEnhMetaFileAsSvg(nullptr, svg));
  for (HENHMETAFILE m : {copy, written, read}) DeleteEnhMetaFile(m);
  std::filesystem::remove_all(folder);
}

TEST(MetaFilePicture, CarriesTheFrameAndAScalableMetafile) {
  HENHMETAFILE metafile = Picture();
  HDC reference = platform::CreateRecordingDC();
  // The block is global memory holding a METAFILEPICT, and that in turn holds the handle of a
  // metafile, so it is released through DeleteMetaFilePict and not with a plain GlobalFree.
  HGLOBAL block = platform::CreateMetaFilePict(metafile, reference);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), sizeof(METAFILEPICT));
  auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
  EXPECT_EQ(picture->mm, MM_ANISOTROPIC);
  // The extents are the frame's size in 0.01 mm.
  EXPECT_EQ(picture->xExt, 2000);
  EXPECT_EQ(picture->yExt, 1000);
  // A player of the picture sets the viewport; the metafile sets its window to the frame.
  HDC dc = platform::CreateRecordingDC();
  SetMapMode(dc, MM_ANISOTROPIC);
  // The viewport is about twice the 76 by 38 window the metafile sets, so the picture would be
  // drawn at double size.
  SetViewportExtEx(dc, 151, 76, nullptr);
  ASSERT_TRUE(PlayMetaFile(dc, picture->hMF));
  const Lines lines = platform::RecordedLines(dc);
  // The first two lines are the test's own SetMapMode and SetViewportExtEx. The six are SaveDC,
  // the mapping mode, window origin, window extent, the play and RestoreDC; the picture's lines
  // sit between the last two.
  ASSERT_EQ(lines.size(), 2 + 6 + kPictureLines.size());
  EXPECT_EQ(lines[2], "SaveDC()");
  EXPECT_EQ(lines[3], "SetMapMode(MM_ANISOTROPIC)");
  EXPECT_EQ(lines[4], "SetWindowOrgEx(0,0)");
  EXPECT_EQ(lines[5], "SetWindowExtEx(76,38)");
  EXPECT_EQ(lines[6], "PlayEnhMetaFile((0,0,76,38))");
  EXPECT_EQ(lines.back(), "RestoreDC(1)");
  EXPECT_EQ(GetMapMode(dc), MM_ANISOTROPIC);
  SIZE window{};
  GetWindowExtEx(dc, &window);
  EXPECT_EQ(window, (SIZE{1, 1}));  // the DC's own state is back
  // And back to an enhanced metafile.
  std::vector<BYTE> bits(GetMetaFileBitsEx(picture->hMF, 0, nullptr));
  ASSERT_EQ(GetMetaFileBitsEx(picture->hMF, static_cast<UINT>(bits.size()), bits.data()),
            bits.size());
  // The METAFILEPICT supplies the physical size from which the frame is rebuilt. It is read
  // through the locked pointer, so the block is unlocked only after this call.
  HENHMETAFILE again =
      SetWinMetaFileBits(static_cast<UINT>(bits.size()), bits.data(), reference, picture);
  ENHMETAHEADER header{};
  GetEnhMetaFileHeader(again, sizeof header, &header);
  EXPECT_EQ(header.rclFrame, (RECT{0, 0, 2000, 1000}));
  GlobalUnlock(block);
  platform::DeleteMetaFilePict(block);
  for (HENHMETAFILE m : {metafile, again}) DeleteEnhMetaFile(m);
  DeleteDC(dc);
  DeleteDC(reference);
}

// The conversion must answer null, never touch memory it did not get, for an empty metafile
// and for each allocation that fails.
TEST(MetaFilePicture, EmptyMetafilesAndFailedAllocationsGiveNull) {
  // A metafile DC closed without drawing gives a valid handle with no picture in it, which is why
  // the handle is checked before the conversions are expected to fail.
  HDC empty = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  HENHMETAFILE nothing = CloseEnhMetaFile(empty);
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(GetWinMetaFileBits(nothing, 0, nullptr, MM_ANISOTROPIC, nullptr), 0u);
  EXPECT_EQ(platform::CreateMetaFilePict(nothing, nullptr), nullptr);
  EXPECT_EQ(platform::CreateMetaFilePict(nullptr, nullptr), nullptr);
  DeleteEnhMetaFile(nothing);

  HENHMETAFILE metafile = Picture();
  for (int successes : {0, 1}) {  // the bytes, then the METAFILEPICT block
    // The argument is how many allocations still succeed before one fails: 0 fails the first, 1
    // the second. -1 switches the failures off.
    platform::FailGlobalAllocAfter(successes);
    // EXPECT and not ASSERT: the next line must run even when this check fails, or the forced
    // failure would carry over into later tests.
    EXPECT_EQ(platform::CreateMetaFilePict(metafile, nullptr), nullptr) << successes;
    platform::FailGlobalAllocAfter(-1);
  }
  // Succeeds again, so the failed attempts left the source metafile usable.
  HGLOBAL block = platform::CreateMetaFilePict(metafile, nullptr);
  EXPECT_NE(block, nullptr);
  platform::DeleteMetaFilePict(block);
  DeleteEnhMetaFile(metafile);
}

TEST(EnhMetaFiles, ReferenceDcGivesMetricsAndBadCallsFail) {
  HDC printer = CreateICW(u"winspool", u"Office Printer", nullptr, nullptr);
  HDC dc = CreateEnhMetaFileW(printer, nullptr, nullptr, nullptr);
  // The metafile DC reports the metrics of its reference, here a printer with 600 dots per inch,
  // and not those of the screen.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  // The refused DC is left alone and still has to be deleted below.
  EXPECT_EQ(CloseEnhMetaFile(printer), nullptr);  // not a metafile DC
  DeleteEnhMetaFile(CloseEnhMetaFile(dc));
  DeleteDC(printer);
  // A made-up handle value must be recognised as no DC.
  EXPECT_EQ(CreateEnhMetaFileW(reinterpret_cast<HDC>(uintptr_t{0x777}), nullptr, nullptr, nullptr),
            nullptr);
  HDC target = platform::CreateRecordingDC();
  EXPECT_FALSE(PlayEnhMetaFile(target, nullptr, nullptr));
  DeleteDC(target);
}

}  // namespace
