#include "platform/owl_dc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/gdi_recording.h"
#include "platform/print_dc.h"

namespace {

TEST(OwlDc, RestoreObjectsPutsBackTheFirstReplacedOfEachKind) {
  HDC handle = platform::CreateRecordingDC(100, 100);
  const HGDIOBJ pen0 = GetCurrentObject(handle, OBJ_PEN);
  const HGDIOBJ brush0 = GetCurrentObject(handle, OBJ_BRUSH);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  {
    TDC dc(handle);
    EXPECT_EQ(dc.SelectObject(red), pen0);
    EXPECT_EQ(dc.SelectObject(blue), red);
    EXPECT_EQ(dc.SelectObject(green), brush0);
    EXPECT_EQ(dc.SelectObject(nullptr), nullptr);
    dc.RestoreObjects();
    EXPECT_EQ(GetCurrentObject(handle, OBJ_PEN), pen0);
    EXPECT_EQ(GetCurrentObject(handle, OBJ_BRUSH), brush0);
    // Once restored, a later selection is undone by the destructor.
    dc.SelectObject(red);
  }
  EXPECT_EQ(GetCurrentObject(handle, OBJ_PEN), pen0);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(blue));
  EXPECT_TRUE(DeleteObject(green));
  EXPECT_TRUE(DeleteDC(handle));
}

TEST(OwlDc, OnlyAnOwnedHandleIsDeleted) {
  HDC kept = platform::CreateRecordingDC(10, 10);
  HDC owned = platform::CreateRecordingDC(10, 10);
  std::make_unique<TDC>(kept, false).reset();
  std::make_unique<TDC>(owned, true).reset();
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
  TPrintDC printer(printerHandle, true);
  auto screen = std::make_unique<TDC>(screenHandle);
  TPrintPreviewDC preview(*screen, printer);
  screen.reset();
  EXPECT_EQ(preview.GetHDC(), screenHandle);
  EXPECT_EQ(preview.GetAttributeHDC(), printerHandle);
  EXPECT_EQ(preview.GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(preview.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  EXPECT_TRUE(Rectangle(preview.GetHDC(), 1, 2, 30, 40));
  EXPECT_EQ(platform::RecordedLines(screenHandle).back(), "Rectangle(1,2,30,40)");
  EXPECT_FALSE(preview.IsOwned());
  EXPECT_TRUE(DeleteDC(screenHandle));
}

TEST(OwlDc, PrintDcWritesItsPagesToAPdf) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("neuvane_owl_dc_" + std::to_string(::getpid()) + ".pdf");
  std::filesystem::remove(file);
  const std::u16string output = file.u16string();
  TPrintDC printer(CreateDCW(u"winspool", u"Office Printer", nullptr, nullptr), true);
  DOCINFOW info{sizeof(DOCINFOW), u"Test", output.c_str(), nullptr, 0};
  EXPECT_GT(printer.StartDoc(info), 0);
  EXPECT_GT(printer.StartPage(), 0);
  EXPECT_TRUE(Rectangle(printer.GetHDC(), 100, 100, 1000, 1000));
  EXPECT_GT(printer.EndPage(), 0);
  EXPECT_GT(printer.EndDoc(), 0);
  EXPECT_GT(std::filesystem::file_size(file), 0u);
  EXPECT_EQ(printer.EndDoc(), SP_ERROR);
  std::filesystem::remove(file);
}

}  // namespace
