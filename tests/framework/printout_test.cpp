/*
 * Drives a single-page printout through its COM interfaces: what it says about itself, page
 * counting and selection, options, and painting into a recording DC and into a printer that writes
 * a PDF. SetDCs has to succeed before PrintPage, which then calls the subclass's PaintPage with a
 * DC and the rectangle and puts the DC's objects back afterwards. TestPrintout notes what it
 * receives, while FakeHost's reference count shows whether the printout lets its host go.
 */
#include "framework/printout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gdi/gdi_recording.h"
#include "platform/com/oleauto.h"
#include "platform/gdi/print_dc.h"
#include "tests/support/fake_unknown.h"

namespace {

// The host object a printout is made for: only its count matters, which starts with the
// test's own reference.
class FakeHost final : public test_support::FakeUnknown<IUnknown> {
 public:
  FakeHost() : FakeUnknown(1) {}
};

// Paints a rectangle with its own pen over the page rectangle and notes what it was given.
class TestPrintout final : public ZEBSinglePagePrintout {
 public:
  TestPrintout(IUnknown* host, const QMK::String& title) : ZEBSinglePagePrintout(host, title) {}

  std::vector<uint32_t> pages;
  HDC attribute = nullptr;
  bool throwOnPaint = false;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));

 private:
  // Private, so outside code can end the printout only through Release and cannot put it on the
  // stack. GDI does not delete a pen that is still selected, so the DC must have its old pen back
  // by now.
  ~TestPrintout() override { DeleteObject(pen); }
  void PaintPage(uint32_t page, TDC& dc, const RECT& rect) override {
    pages.push_back(page);
    attribute = dc.GetAttributeHDC();
    // The pen is not put back here, even when the throw below follows; restoring is left to the
    // caller.
    dc.SelectObject(pen);
    Rectangle(dc.GetHDC(), rect.left, rect.top, rect.right, rect.bottom);
    if (throwOnPaint) throw std::runtime_error("paint");
  }
};

class Printout : public ::testing::Test {
 protected:
  void SetUp() override {
    printout_ = new TestPrintout(&host_, u"Spikes");
    printout_->AddRef();
  }
  // The printout goes first because it holds the host: a count back at 1 shows that it gave its
  // reference up. A test that has already released the printout must set printout_ to null.
  void TearDown() override {
    if (printout_) printout_->Release();
    EXPECT_EQ(host_.refs, 1u);
    if (screen_) DeleteDC(screen_);
  }
  IZEBPrintoutType* Type() { return static_cast<IZEBPrintoutType*>(printout_); }

  FakeHost host_;
  TestPrintout* printout_ = nullptr;
  HDC screen_ = platform::CreateRecordingDC(400, 300);
  const RECT page_{10, 20, 110, 220};
};

TEST_F(Printout, AnswersItsKindTitleHostAndInterfaces) {
  EXPECT_EQ(host_.refs, 2u);
  uint32_t kind = 0;
  EXPECT_EQ(printout_->GetKind(&kind), S_OK);
  EXPECT_EQ(kind, 2u);
  BSTR title = SysAllocString(u"old");  // freed by GetTitle
  EXPECT_EQ(printout_->GetTitle(&title), S_OK);
  EXPECT_EQ(std::u16string(title), u"Spikes");
  SysFreeString(title);
  IUnknown* host = nullptr;
  EXPECT_EQ(printout_->GetHost(&host), S_OK);
  EXPECT_EQ(host, &host_);
  host->Release();
  EXPECT_EQ(printout_->GetHost(nullptr), S_OK);

  ComPtr<IZEBPrintoutEx> ex(printout_);
  EXPECT_EQ(static_cast<void*>(ex.As<IZEBPrintout>().Get()), static_cast<void*>(ex.Get()));
  EXPECT_EQ(ex.As<IZEBPrintoutType>().Get(), Type());
  EXPECT_FALSE(ex.As<IQMKBitset>());
}

TEST_F(Printout, AnEmptyTitleGivesNoString) {
  FakeHost host;
  ComPtr<TestPrintout> untitled(new TestPrintout(&host, QMK::String()));
  // Starts as a real string so that the null below proves GetTitle wrote to it.
  BSTR title = SysAllocString(u"old");
  EXPECT_EQ(untitled->GetTitle(&title), S_OK);
  EXPECT_EQ(title, nullptr);
  EXPECT_EQ(untitled->GetTitle(nullptr), E_POINTER);
}

TEST_F(Printout, CountsOnePageOnlyWhenAsked) {
  // Page 0 is not reported until CountPages has run; the same question gives S_OK afterwards.
  EXPECT_EQ(printout_->HasPage(0), S_FALSE);
  uint32_t count = 0;
  EXPECT_EQ(printout_->CountPages(&count), S_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(printout_->HasPage(0), S_OK);
  EXPECT_EQ(printout_->HasPage(1), S_FALSE);
}

TEST_F(Printout, SelectsPagesFromItsSelection) {
  // With no set given yet, a page passes however high its number.
  EXPECT_EQ(Type()->IsPageSelected(0), S_OK);
  EXPECT_EQ(Type()->IsPageSelected(100), S_OK);

  QMK::BitsetPtr only3;
  only3.Set(3);
  ASSERT_EQ(Type()->SetPages(only3.Get()), S_OK);
  only3.Set(2);  // the printout kept its own copy
  EXPECT_EQ(Type()->IsPageSelected(3), S_OK);
  EXPECT_EQ(Type()->IsPageSelected(2), S_FALSE);
  EXPECT_EQ(Type()->IsPageSelected(40), S_FALSE);

  // A fill word of ones: read through the interface as another module's set would give it.
  struct OnesSet final : test_support::FakeUnknown<IQMKBitset> {
    int IsNative() override { return 0; }
    HRESULT DestroyIfUnreferenced() override { return S_OK; }
    HRESULT GetWordCount(int* out) override {
      *out = 1;
      return S_OK;
    }
    // One word covers pages 0 to 31, and here only bit 0 is set; pages past it take the fill. So
    // page 1 is off by the word, while page 1000, which would be in word 31, is on by the fill.
    int GetWords(int, void* dst, unsigned* fill) override {
      *static_cast<uint32_t*>(dst) = 0x1;
      *fill = 0xFFFFFFFFu;
      return 0;
    }
    // Fails, so the SetPages below can succeed only if it does not depend on Clone.
    HRESULT Clone(IQMKBitset**) override { return E_NOTIMPL; }
  } ones;
  ASSERT_EQ(Type()->SetPages(&ones), S_OK);
  EXPECT_EQ(Type()->IsPageSelected(0), S_OK);
  EXPECT_EQ(Type()->IsPageSelected(1), S_FALSE);
  EXPECT_EQ(Type()->IsPageSelected(1000), S_OK);
}

TEST_F(Printout, SetsAndClearsOptions) {
  uint32_t options = 7;
  EXPECT_EQ(Type()->GetOptions(&options), S_OK);
  EXPECT_EQ(options, 0u);
  EXPECT_EQ(Type()->SetOptions(0x1, 0), S_OK);
  // The first argument sets bits and the second clears them: 0x1 becomes 0x4, since 0x4 is added
  // and 0x1 removed.
  EXPECT_EQ(Type()->SetOptions(0x4, 0x1), S_OK);
  EXPECT_EQ(Type()->GetOptions(&options), S_OK);
  EXPECT_EQ(options, 0x4u);
}

TEST_F(Printout, RefusesToPrintWithoutDCsOrRectangle) {
  EXPECT_EQ(printout_->PrintPage(0, &page_), E_UNEXPECTED);
  EXPECT_EQ(printout_->SetDCs(nullptr, screen_, nullptr), E_POINTER);
  EXPECT_EQ(printout_->SetDCs(&page_, nullptr, nullptr), E_INVALIDARG);
  // The refused SetDCs calls left no DC behind, so printing still fails as it did before them.
  EXPECT_EQ(printout_->PrintPage(0, &page_), E_UNEXPECTED);
  ASSERT_EQ(printout_->SetDCs(&page_, screen_, nullptr), S_OK);
  EXPECT_EQ(printout_->PrintPage(0, nullptr), E_POINTER);
  EXPECT_TRUE(printout_->pages.empty());
}

TEST_F(Printout, PrintsAPageStraightIntoTheDCAndRestoresItsObjects) {
  const HGDIOBJ pen0 = GetCurrentObject(screen_, OBJ_PEN);
  ASSERT_EQ(printout_->SetDCs(&page_, screen_, nullptr), S_OK);
  EXPECT_EQ(printout_->PageRect(), page_);
  EXPECT_EQ(printout_->PrinterDC(), nullptr);
  ASSERT_EQ(printout_->PrintPage(0, &page_), S_OK);
  EXPECT_EQ(printout_->pages, std::vector<uint32_t>{0});
  // With no printer DC given, the attribute DC is the drawing DC itself.
  EXPECT_EQ(printout_->attribute, screen_);
  EXPECT_EQ(GetCurrentObject(screen_, OBJ_PEN), pen0);
  const std::vector<std::string> lines = platform::RecordedLines(screen_);
  ASSERT_GE(lines.size(), 2u);
  // One more line is recorded after the rectangle, so it is found last but one.
  EXPECT_EQ(lines[lines.size() - 2], "Rectangle(10,20,110,220)");

  // A painter that throws is answered with an error, and its objects are still put back.
  printout_->throwOnPaint = true;
  EXPECT_EQ(printout_->PrintPage(0, &page_), E_FAIL);
  EXPECT_EQ(GetCurrentObject(screen_, OBJ_PEN), pen0);
}

TEST_F(Printout, PrintsAPageThroughAPreviewIntoAPrinterPdf) {
  // The process id keeps test runs going at the same time from sharing a file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("neuvane_printout_" + std::to_string(::getpid()) + ".pdf");
  std::filesystem::remove(file);
  const std::u16string output = file.u16string();
  HDC printer = CreateDCW(u"winspool", u"Office Printer", nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), u"Spikes", output.c_str(), nullptr, 0};
  ASSERT_GT(StartDocW(printer, &info), 0);
  ASSERT_GT(StartPage(printer), 0);

  ASSERT_EQ(printout_->SetDCs(&page_, printer, printer), S_OK);
  ASSERT_NE(printout_->PrinterDC(), nullptr);
  // Not owned means the DC object must not delete the printer handle, which is still needed for
  // EndPage, EndDoc and DeleteDC.
  EXPECT_FALSE(printout_->PrinterDC()->IsOwned());
  ASSERT_EQ(printout_->PrintPage(0, &page_), S_OK);
  EXPECT_EQ(printout_->attribute, printer);
  // A second SetDCs replaces the DC objects; the handles stay the caller's.
  ASSERT_EQ(printout_->SetDCs(&page_, printer, printer), S_OK);

  EXPECT_GT(EndPage(printer), 0);
  EXPECT_GT(EndDoc(printer), 0);
  printout_->Release();  // the DC objects go with it; the handle stays usable
  // Null keeps TearDown from releasing it again.
  printout_ = nullptr;
  EXPECT_EQ(GetDeviceCaps(printer, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_TRUE(DeleteDC(printer));
  EXPECT_GT(std::filesystem::file_size(file), 0u);
  std::filesystem::remove(file);
}

}  // namespace
