/*
 * Drives the printer side of the GDI layer through whole print jobs and checks the PDF files they
 * leave on disk. A job runs StartDocW, then StartPage and EndPage for each page, then EndDoc or
 * AbortDoc, and calls made out of that order must return SP_ERROR. The tests share a fixture that
 * gives them a scratch folder for output, reads a finished file back and counts its pages. Other
 * cases cover device metrics, jobs that must leave no file, and playing a metafile onto a page.
 */
#include "platform/gdi/print_dc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"

namespace {

class PrintDc : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders,
    // which matters because TearDown deletes the whole tree.
    folder_ =
        std::filesystem::temp_directory_path() / ("neuvane_print_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::u16string Output(const char* name) const { return (folder_ / name).u16string(); }
  // A file that can't be opened reads as an empty string, so a missing PDF shows up as zero pages.
  static std::string Read(const std::u16string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static int Pages(const std::string& pdf) {
    // The last class needs one more character that is not "s", so "/Type /Page" followed by a
    // newline counts while the page tree's "/Type /Pages" does not. The regex is a named local
    // because the iterators keep a pointer to it.
    const std::regex page("/Type\\s*/Page[^s]");
    return static_cast<int>(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
  }
  std::filesystem::path folder_;
};

TEST_F(PrintDc, CapsDescribeA600DotPrinter) {
  struct Case {
    SHORT paper, orientation;
    int horzRes, vertRes, horzSize, vertSize, width, height;
  };
  // Resolutions are the paper size less 100 dots on each side: 4961 - 200 = 4761. Sizes are that
  // printable area in whole millimetres, rounded: 4761 * 25.4 / 600 = 201.55, so 202. The first
  // row passes no DEVMODE and expects portrait A4.
  const Case kCases[] = {
      {0, 0, 4761, 6816, 202, 289, 4961, 7016},
      {DMPAPER_LETTER, DMORIENT_PORTRAIT, 4900, 6400, 207, 271, 5100, 6600},
      {DMPAPER_A4, DMORIENT_LANDSCAPE, 6816, 4761, 289, 202, 7016, 4961},
  };
  for (const Case& c : kCases) {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    // dmFields tells the driver which members are set, so a zero in the table leaves that setting
    // at its default.
    mode.dmFields = (c.paper ? DM_PAPERSIZE : 0) | (c.orientation ? DM_ORIENTATION : 0);
    mode.dmPaperSize = c.paper;
    mode.dmOrientation = c.orientation;
    HDC dc = CreateDCW(u"winspool", u"Office Printer", nullptr,
                       c.paper || c.orientation ? &mode : nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horzRes);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vertRes);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), c.horzSize);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), c.vertSize);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.width);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.height);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 100);
    DeleteDC(dc);
  }
}

TEST_F(PrintDc, PagesGoIntoThePdf) {
  HDC dc = CreateDCW(u"winspool", u"Office Printer", nullptr, nullptr);
  const std::u16string output = Output("job.pdf");
  const DOCINFOW info{sizeof(DOCINFOW), u"Rate Meter", output.c_str(), nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);  // one document at a time
  // A negative height asks for character height in device units: 83 dots at 600 per inch is about
  // 10 points.
  HFONT font = CreateFontW(-83, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, 0,
                           0, 0x22, u"MS Shell Dlg 2");
  SelectObject(dc, font);
  for (int page = 0; page < 3; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    Rectangle(dc, 100, 100, 2000, 1500);
    TextOutW(dc, 200, 200, u"Page", 4);
    ASSERT_GT(EndPage(dc), 0);
  }
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  Rectangle(dc, 0, 0, 10, 10);  // between pages: goes nowhere
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  // The file is read only after EndDoc. Three pages also shows that the refused StartPage calls
  // and the stray rectangle added none.
  const std::string pdf = Read(output);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_EQ(Pages(pdf), 3);
  // A second document on the same DC, ended with its page still open.
  const std::u16string second = Output("second.pdf");
  const DOCINFOW again{sizeof(DOCINFOW), u"Again", second.c_str(), nullptr, 0};
  ASSERT_GT(StartDocW(dc, &again), 0);
  // EndPage is left out on purpose: EndDoc has to finish the open page, and the count of 1 below
  // proves it was kept.
  StartPage(dc);
  Ellipse(dc, 0, 0, 600, 600);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(Pages(Read(second)), 1);
  // The font must be deselected before DeleteObject, since GDI objects should not be deleted while
  // selected into a DC.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  DeleteDC(dc);
}

TEST_F(PrintDc, NothingIsLeftBehindWithoutPagesOrAfterAnAbort) {
  HDC dc = CreateDCW(nullptr, u"Office Printer", nullptr, nullptr);
  const std::u16string empty = Output("empty.pdf");
  const DOCINFOW none{sizeof(DOCINFOW), u"x", empty.c_str(), nullptr, 0};
  // No page is started, so EndDoc succeeds yet must create no file.
  ASSERT_GT(StartDocW(dc, &none), 0);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(empty)));
  const std::u16string aborted = Output("aborted.pdf");
  const DOCINFOW info{sizeof(DOCINFOW), u"x", aborted.c_str(), nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  StartPage(dc);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(aborted)));
  EXPECT_EQ(AbortDoc(dc), SP_ERROR);
  // A DC deleted with its document open drops it too.
  ASSERT_GT(StartDocW(dc, &info), 0);
  StartPage(dc);
  DeleteDC(dc);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(aborted)));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 0)
      << "no temporary file either";

  // A file already at the output path stays as it was after either.
  std::ofstream(std::filesystem::path(aborted)) << "earlier";
  dc = CreateDCW(nullptr, u"Office Printer", nullptr, nullptr);
  ASSERT_GT(StartDocW(dc, &info), 0);
  EXPECT_GT(EndDoc(dc), 0);
  // Both ways of producing nothing run against the existing file: first a job without pages, then
  // an aborted one with a page open.
  ASSERT_GT(StartDocW(dc, &info), 0);
  StartPage(dc);
  EXPECT_GT(AbortDoc(dc), 0);
  DeleteDC(dc);
  EXPECT_EQ(Read(aborted), "earlier");
}

TEST_F(PrintDc, DocumentsNeedAPrinterAndAnOutput) {
  // An information context answers capability queries but cannot print, so StartDocW fails while
  // the resolution still reads 600.
  HDC information = CreateICW(u"winspool", u"Office Printer", nullptr, nullptr);
  const std::u16string output = Output("ic.pdf");
  const DOCINFOW info{sizeof(DOCINFOW), u"x", output.c_str(), nullptr, 0};
  EXPECT_EQ(StartDocW(information, &info), SP_ERROR);
  EXPECT_EQ(GetDeviceCaps(information, LOGPIXELSY), 600);
  DeleteDC(information);
  HDC dc = CreateDCW(u"winspool", u"Office Printer", nullptr, nullptr);
  const DOCINFOW noOutput{sizeof(DOCINFOW), u"x", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocW(dc, &noOutput), SP_ERROR);
  EXPECT_EQ(StartDocW(dc, nullptr), SP_ERROR);
  const std::u16string missing = Output("no/such/folder.pdf");
  const DOCINFOW badPath{sizeof(DOCINFOW), u"x", missing.c_str(), nullptr, 0};
  EXPECT_EQ(StartDocW(dc, &badPath), SP_ERROR);
  // A failed StartDocW must leave no document open, so a page can't start either.
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  DeleteDC(dc);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(StartDocW(screen, &info), SP_ERROR);
  DeleteDC(screen);
}

TEST_F(PrintDc, AMetafileCopyPrintsOntoAPage) {
  // The frame is in hundredths of a millimetre, so 5000 by 2500 is 50 by 25 mm.
  const RECT frame{0, 0, 5000, 2500};
  // With no file name the metafile is kept in memory, and the handle from CloseEnhMetaFile must be
  // released with DeleteEnhMetaFile.
  HDC recording = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  Rectangle(recording, 0, 0, 100, 50);
  HENHMETAFILE metafile = CloseEnhMetaFile(recording);
  HDC dc = CreateDCW(u"winspool", u"Office Printer", nullptr, nullptr);
  const std::u16string output = Output("copy.pdf");
  const DOCINFOW info{sizeof(DOCINFOW), u"copy", output.c_str(), nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  StartPage(dc);
  // 50 / 25.4 * 600 = 1181.1 and 25 / 25.4 * 600 = 590.6, both cut to whole dots, so the picture
  // plays at about its recorded size.
  const RECT rect{0, 0, 1181, 590};  // 50 x 25 mm at 600 dots per inch
  EXPECT_TRUE(PlayEnhMetaFile(dc, metafile, &rect));
  EndPage(dc);
  EndDoc(dc);
  EXPECT_EQ(Pages(Read(output)), 1);
  DeleteDC(dc);
  DeleteEnhMetaFile(metafile);
}

}  // namespace
