/*
 * Checks the device context wrappers against the Win32 calls beneath them, mostly by comparing the
 * text lines that a recording DC keeps of each drawing call. A wrapper remembers the objects its
 * selections replace and puts them back on request or when it is destroyed, before it deletes,
 * closes or releases its handle. Many tests therefore put the wrapper in an inner scope and look
 * at the raw handle or the recording afterwards. Printer, preview, memory, metafile, window and
 * paint contexts are each checked for who frees the handle and when it stops being usable.
 */
#include "platform/owl/dc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/display_surface.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/print_dc.h"
#include "platform/win32/system_metrics.h"
#include "tests/platform/window_test_support.h"

namespace {

TEST(OwlDc, RestoreObjectsPutsBackTheFirstReplacedOfEachKind) {
  HDC handle = platform::CreateRecordingDC(100, 100);
  // The objects a new DC starts with are kept here, as they are what every later restore must
  // bring back.
  const HGDIOBJ pen0 = GetCurrentObject(handle, OBJ_PEN);
  const HGDIOBJ brush0 = GetCurrentObject(handle, OBJ_BRUSH);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  {
    TDC dc(handle);
    EXPECT_EQ(dc.SelectObject(red), pen0);
    // Each selection returns the object it replaces, here red. Only the first replaced pen is
    // remembered for restoring; remembering red instead would leave a pen of the test in the DC.
    EXPECT_EQ(dc.SelectObject(blue), red);
    EXPECT_EQ(dc.SelectObject(green), brush0);
    // A null object selects nothing and returns null, and it must not disturb what is remembered
    // for the restore.
    EXPECT_EQ(dc.SelectObject(nullptr), nullptr);
    dc.RestoreObjects();
    EXPECT_EQ(GetCurrentObject(handle, OBJ_PEN), pen0);
    EXPECT_EQ(GetCurrentObject(handle, OBJ_BRUSH), brush0);
    // Once restored, a later selection is undone by the destructor.
    dc.SelectObject(red);
  }
  EXPECT_EQ(GetCurrentObject(handle, OBJ_PEN), pen0);
  // The deletions come after the wrapper is gone, when none of these objects is selected in the DC
  // any more.
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(blue));
  EXPECT_TRUE(DeleteObject(green));
  EXPECT_TRUE(DeleteDC(handle));
}

TEST(OwlDc, OnlyAnOwnedHandleIsDeleted) {
  HDC kept = platform::CreateRecordingDC(10, 10);
  HDC owned = platform::CreateRecordingDC(10, 10);
  // The wrapper is built and destroyed in one statement, so only its destructor can affect the
  // handle. The second argument says whether it owns it.
  std::make_unique<TDC>(kept, false).reset();
  std::make_unique<TDC>(owned, true).reset();
  // A live handle still reports its technology, while a deleted one answers 0, which tells the two
  // apart without touching freed memory.
  EXPECT_EQ(GetDeviceCaps(kept, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(owned, TECHNOLOGY), 0);
  EXPECT_TRUE(DeleteDC(kept));
}

// A preview draws into the screen's handle and measures with the printer's, and outlives the
// screen object it was made from.
TEST(OwlDc, PreviewDrawsOnScreenMeasuresWithPrinterAndOutlivesTheScreenObject) {
  HDC screenHandle = platform::CreateRecordingDC(200, 100);
  HDC printerHandle = CreateDCW(u"winspool", u"Office Printer", nullptr, nullptr);
  ASSERT_NE(printerHandle, nullptr);
  // The printer object owns its handle and deletes it. The screen object below does not own its
  // one, so the test deletes that handle itself at the end.
  TPrintDC printer(printerHandle, true);
  auto screen = std::make_unique<TDC>(screenHandle);
  TPrintPreviewDC preview(*screen, printer);
  screen.reset();
  // Two handles are at work: output goes to the screen's, while capabilities come from the
  // printer's. The 600 dots per inch and DT_RASPRINTER below can only be the printer's answers.
  EXPECT_EQ(preview.GetHDC(), screenHandle);
  EXPECT_EQ(preview.GetAttributeHDC(), printerHandle);
  EXPECT_EQ(preview.GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(preview.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  EXPECT_TRUE(Rectangle(preview.GetHDC(), 1, 2, 30, 40));
  EXPECT_EQ(platform::RecordedLines(screenHandle).back(), "Rectangle(1,2,30,40)");
  // The preview owns neither handle, so its destructor must leave both to their owners.
  EXPECT_FALSE(preview.IsOwned());
  EXPECT_TRUE(DeleteDC(screenHandle));
}

TEST(OwlDc, PrintDcWritesItsPagesToAPdf) {
  // The process id in the name keeps test runs going on at the same time from writing to the same
  // file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("neuvane_owl_dc_" + std::to_string(::getpid()) + ".pdf");
  std::filesystem::remove(file);
  const std::u16string output = file.u16string();
  TPrintDC printer(CreateDCW(u"winspool", u"Office Printer", nullptr, nullptr), true);
  // DOCINFOW only points at the path, so the string behind it has to stay alive and unchanged
  // while the structure is in use.
  DOCINFOW info{sizeof(DOCINFOW), u"Test", output.c_str(), nullptr, 0};
  // The calls must nest: the document opens before the page, and the page closes before the
  // document. Each reports success with a value above zero.
  EXPECT_GT(printer.StartDoc(info), 0);
  EXPECT_GT(printer.StartPage(), 0);
  EXPECT_TRUE(Rectangle(printer.GetHDC(), 100, 100, 1000, 1000));
  EXPECT_GT(printer.EndPage(), 0);
  EXPECT_GT(printer.EndDoc(), 0);
  EXPECT_GT(std::filesystem::file_size(file), 0u);
  // The document is already closed, so ending it again is an error and not a second success.
  EXPECT_EQ(printer.EndDoc(), SP_ERROR);
  std::filesystem::remove(file);
}

using Lines = std::vector<std::string>;

// Each wrapper records exactly what the Win32 call it stands for records: the same call on a
// second recording DC is the oracle, so a swapped argument or a width passed as a right edge
// shows as a differing line.
TEST(OwlDc, DrawingWrappersRecordWhatTheirWin32CallsRecord) {
  // One row pairs a wrapper call with the raw call it must equal. A new wrapper is covered by
  // adding a row.
  struct Case {
    const char* name;
    std::function<void(TDC&)> wrapper;
    std::function<void(HDC)> win32;
  };
  // The lambdas in the table capture these locals by reference, so they are declared before it and
  // live through the loop that runs it.
  const TBrush red(TColor::LtRed);
  const TRegion clip(TRect(1, 2, 30, 40));
  const TPoint zigzag[] = {{0, 0}, {5, 5}, {10, 0}};
  // One advance for each character of the two-character text "Ab" in the ExtTextOut row.
  const int advances[] = {6, 6};
  // Win32 mixes its conventions, and the rows pin down the conversions. Rectangle takes edges, so
  // point (1,2) with size (10,20) becomes 1,2,11,22. PatBlt takes sizes, so the rectangle
  // (10,10,15,30) becomes width 5 and height 20.
  const Case kCases[] = {
      {"MoveTo", [](TDC& dc) { dc.MoveTo(TPoint(10, 20)); },
       [](HDC dc) { MoveToEx(dc, 10, 20, nullptr); }},
      {"LineTo", [](TDC& dc) { dc.LineTo(TPoint(3, 4)); }, [](HDC dc) { LineTo(dc, 3, 4); }},
      {"Polyline", [&](TDC& dc) { dc.Polyline(zigzag, 3); },
       [&](HDC dc) { Polyline(dc, zigzag, 3); }},
      {"Polygon", [&](TDC& dc) { dc.Polygon(zigzag, 3); },
       [&](HDC dc) { Polygon(dc, zigzag, 3); }},
      {"Rectangle of a TRect", [](TDC& dc) { dc.Rectangle(TRect(1, 2, 30, 40)); },
       [](HDC dc) { Rectangle(dc, 1, 2, 30, 40); }},
      {"Rectangle of a point and a size",
       [](TDC& dc) { dc.Rectangle(TPoint(1, 2), TSize(10, 20)); },
       [](HDC dc) { Rectangle(dc, 1, 2, 11, 22); }},
      {"Ellipse", [](TDC& dc) { dc.Ellipse(TRect(5, 6, 7, 8)); },
       [](HDC dc) { Ellipse(dc, 5, 6, 7, 8); }},
      {"FillRect", [&](TDC& dc) { dc.FillRect(TRect(0, 0, 10, 10), red); },
       [&](HDC dc) {
         const RECT r{0, 0, 10, 10};
         FillRect(dc, &r, red.GetHandle());
       }},
      {"FillSolidRect", [](TDC& dc) { dc.FillSolidRect(TRect(0, 0, 4, 4), TColor::Sys3dFace); },
       [](HDC dc) {
         const RECT r{0, 0, 4, 4};
         FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
       }},
      {"FrameRect", [&](TDC& dc) { dc.FrameRect(TRect(1, 1, 9, 9), red); },
       [&](HDC dc) {
         const RECT r{1, 1, 9, 9};
         FrameRect(dc, &r, red.GetHandle());
       }},
      {"PatBlt passes width and height", [](TDC& dc) { dc.PatBlt(TRect(10, 10, 15, 30)); },
       [](HDC dc) { PatBlt(dc, 10, 10, 5, 20, PATCOPY); }},
      {"TextOut of a terminated text", [](TDC& dc) { dc.TextOut(5, 6, u"Hello"); },
       [](HDC dc) { TextOutW(dc, 5, 6, u"Hello", 5); }},
      {"TextOut of a counted text", [](TDC& dc) { dc.TextOut(TPoint(5, 6), u"Hello", 2); },
       [](HDC dc) { TextOutW(dc, 5, 6, u"He", 2); }},
      {"TextOut of a string", [](TDC& dc) { dc.TextOut(TPoint(1, 1), std::u16string(u"Hi")); },
       [](HDC dc) { TextOutW(dc, 1, 1, u"Hi", 2); }},
      {"TextOut of a string with a NUL inside", [](TDC& dc) {
         // The length has to come from the string's size, 3. Counting up to the terminator would
         // stop at the inner NUL and record only "a".
         dc.TextOut(1, 1, std::u16string(u"a\0b", 3));
       },
       [](HDC dc) { TextOutW(dc, 1, 1, u"a\0b", 3); }},
      {"ExtTextOut",
       [&](TDC& dc) {
         const TRect r(0, 0, 50, 20);
         // A count of -1 means the text is NUL-terminated, so the wrapper must work out the 2 that
         // the raw call passes; ExtTextOutW itself does not accept -1.
         dc.ExtTextOut(2, 3, ETO_OPAQUE | ETO_CLIPPED, &r, u"Ab", -1, advances);
       },
       [&](HDC dc) {
         const RECT r{0, 0, 50, 20};
         ExtTextOutW(dc, 2, 3, ETO_OPAQUE | ETO_CLIPPED, &r, u"Ab", 2, advances);
       }},
      {"ExtTextOut at a point",
       [](TDC& dc) { dc.ExtTextOut(TPoint(4, 5), 0, nullptr, std::u16string(u"xyz")); },
       [](HDC dc) { ExtTextOutW(dc, 4, 5, 0, nullptr, u"xyz", 3, nullptr); }},
      {"DrawText", [](TDC& dc) { dc.DrawText(u"Hi", -1, TRect(0, 0, 100, 20), DT_CENTER); },
       [](HDC dc) {
         RECT r{0, 0, 100, 20};
         DrawTextW(dc, u"Hi", -1, &r, DT_CENTER);
       }},
      {"SetTextColor of a system colour", [](TDC& dc) { dc.SetTextColor(TColor::SysBtnText); },
       [](HDC dc) { SetTextColor(dc, GetSysColor(COLOR_BTNTEXT)); }},
      {"SetBkColor", [](TDC& dc) { dc.SetBkColor(TColor(1, 2, 3)); },
       [](HDC dc) { SetBkColor(dc, RGB(1, 2, 3)); }},
      {"SetBkMode", [](TDC& dc) { dc.SetBkMode(TRANSPARENT); },
       [](HDC dc) { SetBkMode(dc, TRANSPARENT); }},
      {"SetTextAlign", [](TDC& dc) { dc.SetTextAlign(TA_RIGHT | TA_BASELINE); },
       [](HDC dc) { SetTextAlign(dc, TA_RIGHT | TA_BASELINE); }},
      {"SetROP2", [](TDC& dc) { dc.SetROP2(R2_NOTXORPEN); },
       [](HDC dc) { SetROP2(dc, R2_NOTXORPEN); }},
      {"SetMapMode", [](TDC& dc) { dc.SetMapMode(MM_ANISOTROPIC); },
       [](HDC dc) { SetMapMode(dc, MM_ANISOTROPIC); }},
      {"SetViewportOrg", [](TDC& dc) { dc.SetViewportOrg(TPoint(7, 8)); },
       [](HDC dc) { SetViewportOrgEx(dc, 7, 8, nullptr); }},
      {"SetWindowOrg", [](TDC& dc) { dc.SetWindowOrg(TPoint(-7, -8)); },
       [](HDC dc) { SetWindowOrgEx(dc, -7, -8, nullptr); }},
      {"OffsetViewportOrg", [](TDC& dc) { dc.OffsetViewportOrg(TPoint(1, 2)); },
       [](HDC dc) { OffsetViewportOrgEx(dc, 1, 2, nullptr); }},
      {"SetWindowExt and SetViewportExt",
       [](TDC& dc) {
         // The mapping mode comes first because Win32 ignores the extents in the fixed-scale modes
         // and in MM_TEXT. The negative height turns the vertical axis round.
         dc.SetMapMode(MM_ANISOTROPIC);
         dc.SetWindowExt(TSize(100, 200));
         dc.SetViewportExt(TSize(50, -100));
       },
       [](HDC dc) {
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 100, 200, nullptr);
         SetViewportExtEx(dc, 50, -100, nullptr);
       }},
      {"IntersectClipRect", [](TDC& dc) { dc.IntersectClipRect(TRect(1, 2, 3, 4)); },
       [](HDC dc) { IntersectClipRect(dc, 1, 2, 3, 4); }},
      {"ExcludeClipRect", [](TDC& dc) { dc.ExcludeClipRect(TRect(1, 2, 3, 4)); },
       [](HDC dc) { ExcludeClipRect(dc, 1, 2, 3, 4); }},
      {"SelectClipRgn", [&](TDC& dc) { dc.SelectClipRgn(clip); },
       [&](HDC dc) { SelectClipRgn(dc, clip.GetHandle()); }},
      {"SelectObject of a region clips", [&](TDC& dc) { dc.SelectObject(clip); },
       [&](HDC dc) { SelectClipRgn(dc, clip.GetHandle()); }},
      {"SelectClipRgn of nothing", [](TDC& dc) { dc.SelectClipRgn(nullptr); },
       [](HDC dc) { SelectClipRgn(dc, nullptr); }},
      {"SetPixel", [](TDC& dc) { dc.SetPixel(TPoint(3, 4), TColor::LtGreen); },
       [](HDC dc) { SetPixel(dc, 3, 4, RGB(0, 255, 0)); }},
      {"SaveDC and RestoreDC",
       [](TDC& dc) {
         dc.SaveDC();
         // Without an argument the wrapper restores the most recent save, which is what -1 means
         // to the raw call.
         dc.RestoreDC();
       },
       [](HDC dc) {
         SaveDC(dc);
         RestoreDC(dc, -1);
       }},
      {"SelectStockObject", [](TDC& dc) { dc.SelectStockObject(NULL_PEN); },
       [](HDC dc) { SelectObject(dc, GetStockObject(NULL_PEN)); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both DCs are new for each row, so no state or recorded line carries over from the row
    // before.
    HDC wrapped = platform::CreateRecordingDC(100, 100);
    HDC direct = platform::CreateRecordingDC(100, 100);
    {
      // The inner scope ends the wrapper before the recording is read, so whatever its destructor
      // records is included in the comparison.
      TDC dc(wrapped);
      c.wrapper(dc);
    }
    c.win32(direct);
    Lines expected = platform::RecordedLines(direct);
    // Two empty recordings would compare equal and prove nothing, so a raw call that records no
    // line stops the test.
    ASSERT_FALSE(expected.empty());
    Lines got = platform::RecordedLines(wrapped);
    // The wrapper's DC puts back a stock object it replaced when it goes.
    if (got.size() == expected.size() + 1 && got.back().rfind("SelectObject(", 0) == 0)
      got.pop_back();
    // Just one extra line is forgiven, and only at the end and if it starts with "SelectObject(".
    // Any other difference in number, order or arguments fails.
    EXPECT_EQ(got, expected);
    DeleteDC(wrapped);
    DeleteDC(direct);
  }
}

TEST(OwlDc, BitBltPassesSizesAndTheSourceDc) {
  HDC handle = platform::CreateRecordingDC(100, 100);
  TDC dc(handle);
  // The bitmap is declared before the memory DC, so it is destroyed after it and is no longer
  // selected when it goes.
  TBitmap bitmap(dc, 8, 8);
  TMemoryDC memory(dc);
  memory.SelectObject(bitmap);
  memory.FillRect(TRect(0, 0, 8, 8), TBrush(TColor::LtBlue));
  // Clears what the setup may have recorded, so that the two copies below are the only lines.
  platform::ClearRecording(handle);
  EXPECT_TRUE(dc.BitBlt(TRect(10, 20, 14, 26), memory, TPoint(1, 2)));
  EXPECT_TRUE(dc.StretchBlt(TRect(0, 0, 16, 16), memory, TRect(0, 0, 8, 8), SRCAND));
  const Lines lines = platform::RecordedLines(handle);
  ASSERT_EQ(lines.size(), 2u);
  // Only the start of the line is compared. The target rectangle becomes a position and a size: 14
  // - 10 = 4 wide and 26 - 20 = 6 high.
  EXPECT_EQ(lines[0].rfind("BitBlt(10,20,4,6,", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("StretchBlt(0,0,16,16,", 0), 0u) << lines[1];
  // The fill covered the whole 8 by 8 bitmap, so any pixel in it would do.
  EXPECT_EQ(memory.GetPixel(TPoint(3, 3)), TColor::LtBlue);
}

TEST(OwlDc, QueriesAnswerInTheLibrarysTypes) {
  HDC handle = platform::CreateRecordingDC(100, 100);
  TDC dc(handle);
  const TFont font(u"Tahoma", -10);
  dc.SelectObject(font);
  // In this font a character measures 5 by 10 here: four give 20 by 10, and a count of 2 gives 10
  // by 10 for the same text.
  EXPECT_EQ(dc.GetTextExtent(u"abcd"), TSize(20, 10));
  EXPECT_EQ(dc.GetTextExtent(u"abcd", 2), TSize(10, 10));
  EXPECT_EQ(dc.GetTextExtent(std::u16string(u"ab")), TSize(10, 10));
  TEXTMETRICW metrics{};
  ASSERT_TRUE(dc.GetTextMetrics(metrics));
  EXPECT_EQ(metrics.tmHeight, 10);
  EXPECT_EQ(dc.GetTextFace(), u"Tahoma");

  // DT_CALCRECT sizes a rectangle the caller can see; a const one is left alone.
  TRect measured(0, 0, 200, 0);
  // The rectangle is narrowed from the 200 offered to 3 * 5 = 15, and its height grows from 0 to
  // one line of 10.
  dc.DrawText(u"abc", -1, measured, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(measured, TRect(0, 0, 15, 10));

  // Setters return the value they replace, so the first call of each shows the DC's default: black
  // text, an opaque background and R2_COPYPEN.
  EXPECT_EQ(dc.SetTextColor(TColor::LtRed), TColor(RGB(0, 0, 0)));
  EXPECT_EQ(dc.GetTextColor(), TColor::LtRed);
  EXPECT_EQ(dc.SetBkMode(TRANSPARENT), OPAQUE);
  EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
  EXPECT_EQ(dc.SetROP2(R2_NOT), R2_COPYPEN);

  dc.MoveTo(TPoint(4, 5));
  TPoint old;
  dc.MoveTo(TPoint(6, 7), old);
  EXPECT_EQ(old, TPoint(4, 5));
  EXPECT_EQ(dc.GetCurrentPosition(), TPoint(6, 7));

  // Starts at a value that neither origin uses, so the check below passes only if the call really
  // wrote the old origin.
  TPoint oldOrigin(-1, -1);
  dc.SetViewportOrg(TPoint(10, 20));
  dc.SetViewportOrg(TPoint(30, 40), &oldOrigin);
  EXPECT_EQ(oldOrigin, TPoint(10, 20));
  EXPECT_EQ(dc.GetViewportOrg(), TPoint(30, 40));
  TRect r(0, 0, 5, 5);
  // With the origin at (30,40) each corner moves by that much, so (5,5) becomes (35,45). DPtoLP
  // must undo it exactly.
  ASSERT_TRUE(dc.LPtoDP(r));
  EXPECT_EQ(r, TRect(30, 40, 35, 45));
  ASSERT_TRUE(dc.DPtoLP(r));
  EXPECT_EQ(r, TRect(0, 0, 5, 5));
  // Logical and device coordinates coincide again, so the clip checks below can use plain numbers.
  dc.SetViewportOrg(TPoint());

  dc.IntersectClipRect(TRect(10, 10, 50, 60));
  EXPECT_EQ(dc.GetClipBox(), TRect(10, 10, 50, 60));
  // The left and top edges belong to the clip area, so its corner (10,10) is visible. The
  // rectangle tested next lies wholly outside.
  EXPECT_TRUE(dc.PtVisible(TPoint(10, 10)));
  EXPECT_FALSE(dc.RectVisible(TRect(0, 0, 5, 5)));
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 96);

  // The handle is deleted below while the wrapper is still in scope. Restoring now leaves its
  // destructor no selection to put back into a deleted handle.
  dc.RestoreObjects();
  EXPECT_TRUE(DeleteDC(handle));
}

// Each Restore puts back one kind; objects deleted while selected stay usable until then, so
// a pen that goes before its DC is harmless (the sanitizer build checks this).
TEST(OwlDc, RestoreOneKindAtATimeAndObjectsThatGoFirst) {
  HDC handle = platform::CreateRecordingDC(100, 100);
  const HGDIOBJ pen0 = GetCurrentObject(handle, OBJ_PEN);
  const HGDIOBJ brush0 = GetCurrentObject(handle, OBJ_BRUSH);
  const HGDIOBJ font0 = GetCurrentObject(handle, OBJ_FONT);
  // The brush and the font outlive the wrapper; only the pen is meant to go while it is selected.
  const TBrush brush(TColor::LtCyan);
  const TFont font(u"Tahoma", -9);
  {
    TDC dc(handle);
    auto pen = std::make_unique<TPen>(TColor::LtRed, 2);
    EXPECT_EQ(dc.SelectObject(*pen), pen0);
    EXPECT_EQ(dc.SelectObject(brush), brush0);
    EXPECT_EQ(dc.SelectObject(font), font0);
    pen.reset();  // deleted while selected
    EXPECT_TRUE(dc.LineTo(TPoint(5, 5)));
    EXPECT_EQ(platform::RecordedLines(handle).back(), "LineTo(5,5)");
    dc.RestoreFont();
    EXPECT_EQ(GetCurrentObject(handle, OBJ_FONT), font0);
    // Restoring the font must leave the other kinds alone, so the brush is still the test's own.
    EXPECT_EQ(GetCurrentObject(handle, OBJ_BRUSH), brush.GetHandle());
    dc.RestorePen();
    EXPECT_EQ(GetCurrentObject(handle, OBJ_PEN), pen0);
    dc.RestorePen();  // nothing more to restore
    EXPECT_EQ(GetCurrentObject(handle, OBJ_PEN), pen0);
    // Selecting after a restore starts the memory for pens afresh. The destructor must therefore
    // put back this pen's predecessor as well as the brush, which was never restored by hand.
    dc.SelectStockObject(WHITE_PEN);
  }
  EXPECT_EQ(GetCurrentObject(handle, OBJ_PEN), pen0);
  EXPECT_EQ(GetCurrentObject(handle, OBJ_BRUSH), brush0);
  EXPECT_TRUE(DeleteDC(handle));
}

// A memory DC puts its bitmap back when it goes, so the bitmap can be selected elsewhere.
TEST(OwlDc, MemoryDcFreesItsBitmapWhenItGoes) {
  // The temporary screen DC lives only until the end of this statement, and the bitmap has to stay
  // valid without it.
  const TBitmap bitmap(TScreenDC(), 10, 10);
  ASSERT_TRUE(bitmap.IsValid());
  {
    TMemoryDC memory(bitmap);
    ASSERT_NE(memory.GetHDC(), nullptr);
    EXPECT_TRUE(memory.IsOwned());
    // Marks a pixel so that the last check can show that the drawing stays in the bitmap after
    // this DC has gone.
    memory.SetPixel(2, 3, TColor::LtMagenta);
    TMemoryDC other;
    // A bitmap can be selected into only one DC at a time, so this selection is refused with null
    // and changes nothing.
    EXPECT_EQ(other.SelectObject(bitmap), nullptr);  // still held by the first
  }
  TMemoryDC later;
  EXPECT_NE(later.SelectObject(bitmap), nullptr);
  EXPECT_EQ(later.GetPixel(2, 3), TColor::LtMagenta);
}

TEST(OwlDc, MetaFileDcRecordsUntilClosed) {
  TMetaFileDC dc;
  ASSERT_NE(dc.GetHDC(), nullptr);
  const TPen blue(TColor::LtBlue);
  dc.SelectObject(blue);
  dc.Rectangle(TRect(1, 2, 30, 40));
  dc.TextOut(5, 6, u"Hi");
  // Closing ends the recording and hands the metafile to the caller, who must delete it. The DC
  // then has no handle, and a second Close has only null to return.
  HENHMETAFILE metafile = dc.Close();
  ASSERT_NE(metafile, nullptr);
  EXPECT_EQ(dc.GetHDC(), nullptr);
  EXPECT_EQ(dc.Close(), nullptr);
  // The selection is put back before the recording ends, so the picture leaves a DC it is
  // played into as it found it.
  const Lines lines = platform::EnhMetaFileLines(metafile);
  // The last line is the default black pen coming back in place of the blue one.
  EXPECT_EQ(lines, (Lines{"SelectObject(pen PS_SOLID 1 RGB(0,0,255))", "Rectangle(1,2,30,40)",
                          "TextOutW(5,6,\"Hi\")", "SelectObject(pen PS_SOLID 0 RGB(0,0,0))"}));
  EXPECT_TRUE(DeleteEnhMetaFile(metafile));

  // One that is never closed is discarded with the object, its selections put back first.
  const TRect frame(0, 0, 1000, 1000);
  auto discarded = std::make_unique<TMetaFileDC>(TScreenDC(), nullptr, &frame);
  ASSERT_NE(discarded->GetHDC(), nullptr);
  discarded->SelectObject(blue);
  discarded.reset();
}

TEST(OwlDc, PrintDcOfItsOwnFromPrinterNames) {
  DEVMODEW landscape{};
  landscape.dmSize = sizeof landscape;
  // Win32 reads only the members flagged in dmFields, so without this bit the orientation would be
  // ignored.
  landscape.dmFields = DM_ORIENTATION;
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  TPrintDC printer(u"winspool", u"Office Printer", nullptr, &landscape);
  ASSERT_NE(printer.GetHDC(), nullptr);
  EXPECT_TRUE(printer.IsOwned());
  EXPECT_EQ(printer.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  // The width is greater than the height, which shows that the landscape setting reached the
  // printer DC.
  EXPECT_EQ(printer.GetDeviceCaps(HORZRES), 6816);
  EXPECT_EQ(printer.GetDeviceCaps(VERTRES), 4761);
  // With a null output there is nowhere to write, so the document does not start.
  EXPECT_EQ(printer.StartDoc(u"Nothing named", nullptr), SP_ERROR);

  // A printer DC that could not be created leaves a null handle, and its calls answer with an
  // error instead of failing hard.
  TPrintDC none(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(none.GetHDC(), nullptr);
  EXPECT_EQ(none.StartPage(), SP_ERROR);
}

class OwlDcWindows : public window_testing::WindowTest {
 protected:
  // This fixture's own clean-up runs first and the base's last, the reverse of the order in which
  // they are set up.
  void TearDown() override {
    platform::ForgetWindowDrawing(nullptr);
    WindowTest::TearDown();
  }
};

// Client, window and screen DCs are given back (and so deleted) when the object goes, after
// their selections are put back.
TEST_F(OwlDcWindows, WindowDcsDrawIntoTheWindowAndAreGivenBack) {
  const HWND hwnd = Create(WS_POPUP | WS_VISIBLE, {0, 0, 40, 30});
  ASSERT_NE(hwnd, nullptr);
  // Leaves out anything recorded while the window was being created and shown, so the comparison
  // below sees only the test's drawing.
  platform::ClearWindowRecording(hwnd);
  const TPen pen(TColor::LtRed);
  HDC clientHandle = nullptr;
  {
    TClientDC dc(hwnd);
    // Kept outside the scope so the handle can be queried once the object is gone, when an answer
    // of 0 shows that it was given back.
    clientHandle = dc.GetHDC();
    ASSERT_NE(clientHandle, nullptr);
    EXPECT_EQ(dc.GetWindow(), hwnd);
    dc.SelectObject(pen);
    dc.Rectangle(TRect(1, 1, 5, 5));
  }
  EXPECT_EQ(GetDeviceCaps(clientHandle, TECHNOLOGY), 0);  // released
  {
    TWindowDC dc(hwnd);
    ASSERT_NE(dc.GetHDC(), nullptr);
    dc.LineTo(3, 3);
  }
  // Both DCs record into the same window, in the order they drew. The client DC adds a third line
  // by putting its pen back, while the window DC selected nothing and so adds only its LineTo.
  EXPECT_EQ(platform::WindowRecordedLines(hwnd),
            (Lines{"SelectObject(pen PS_SOLID 1 RGB(255,0,0))", "Rectangle(1,1,5,5)",
                   "SelectObject(pen PS_SOLID 0 RGB(0,0,0))", "LineTo(3,3)"}));

  TScreenDC screen;
  ASSERT_NE(screen.GetHDC(), nullptr);
  EXPECT_EQ(screen.GetDeviceCaps(HORZRES), GetSystemMetrics(SM_CXSCREEN));

  // A destroyed window has no DC to give. The object is still built, with a null handle, and its
  // drawing calls report false.
  DestroyWindow(hwnd);
  TClientDC gone(hwnd);
  EXPECT_EQ(gone.GetHDC(), nullptr);
  EXPECT_FALSE(gone.Rectangle(TRect(0, 0, 1, 1)));
}

TEST_F(OwlDcWindows, PaintDcBeginsAndEndsThePaint) {
  const HWND hwnd = Create(WS_POPUP | WS_VISIBLE, {0, 0, 40, 30});
  // Handles the paint due from showing the window first, so that the rectangle invalidated below
  // is the whole update region.
  UpdateWindow(hwnd);
  platform::ClearWindowRecording(hwnd);
  const RECT dirty{5, 5, 10, 10};
  // FALSE asks for no erasing, which is why fErase is expected to be false and no background fill
  // is recorded.
  InvalidateRect(hwnd, &dirty, FALSE);
  {
    TPaintDC dc(hwnd);
    ASSERT_NE(dc.GetHDC(), nullptr);
    EXPECT_EQ(TRect(dc.Ps.rcPaint), TRect(5, 5, 10, 10));
    EXPECT_EQ(dc.Ps.hdc, dc.GetHDC());
    EXPECT_FALSE(dc.Ps.fErase);
    dc.FillRect(dc.Ps.rcPaint, TBrush(TColor::White));
  }
  RECT update{};
  // Beginning a paint validates the update region, so nothing is left to paint afterwards. If it
  // stayed invalid, Windows would keep sending WM_PAINT.
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_EQ(platform::WindowRecordedLines(hwnd),
            (Lines{"FillRect((5,5,10,10),brush BS_SOLID RGB(255,255,255))"}));
}

}  // namespace
