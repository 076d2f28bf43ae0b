/*
 * Checks how a printer entry is split at its commas and which device context the default-printer
 * lookup hands out. The lookup tests differ only in whether the profile names a printer, and they
 * tell the result apart by its dynamic type and its device capabilities.
 */
#include "foundation/controls/printer_dc.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/win32/system_info.h"

namespace {

class DefaultPrinter : public ::testing::Test {
 protected:
  // An entry written by one test would otherwise still be there when the screen test expects none.
  void TearDown() override { platform::ResetProfileForTesting(); }

  // The pointer starts null, so a call that makes nothing shows up as an empty result; the caller
  // owns the DC.
  static std::unique_ptr<TDC> Create() {
    TDC* dc = nullptr;
    CreateDefaultPrinterDC(&dc);
    return std::unique_ptr<TDC>(dc);
  }
};

TEST_F(DefaultPrinter, EntrySplitsIntoDeviceDriverAndPort) {
  struct Case {
    const char16_t* entry;
    const char16_t* device;
    const char16_t* driver;
    const char16_t* port;
  };
  // Absent fields come out empty, and text after a third comma is dropped: "a,b,c,d" ends with
  // port "c".
  const Case kCases[] = {
      {u"Office Printer,winspool,Ne00:", u"Office Printer", u"winspool", u"Ne00:"},
      {u"Office Printer,winspool", u"Office Printer", u"winspool", u""},
      {u"Office Printer", u"Office Printer", u"", u""},
      {u",,", u"", u"", u""},
      {u"a,b,c,d", u"a", u"b", u"c"},
  };
  for (const Case& c : kCases) {
    const PrinterDeviceEntry parts = SplitPrinterDeviceEntry(c.entry);
    EXPECT_EQ(parts.device, c.device);
    EXPECT_EQ(parts.driver, c.driver);
    EXPECT_EQ(parts.port, c.port);
  }
}

TEST_F(DefaultPrinter, IsAPrinterDcWhenTheProfileNamesOne) {
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", u"Office Printer,winspool,Ne00"));
  const std::unique_ptr<TDC> dc = Create();
  ASSERT_NE(dc, nullptr);
  EXPECT_NE(dynamic_cast<TPrintDC*>(dc.get()), nullptr);
  EXPECT_EQ(dc->GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSY), 600);
}

TEST_F(DefaultPrinter, IsTheScreenWithoutOne) {
  const std::unique_ptr<TDC> dc = Create();
  ASSERT_NE(dc, nullptr);
  EXPECT_NE(dynamic_cast<TScreenDC*>(dc.get()), nullptr);
  EXPECT_EQ(dc->GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
  CreateDefaultPrinterDC(nullptr);  // no place for a DC: nothing happens
}

}  // namespace
