/*
 * Runs a progress display through its indicators and checks the exact bytes drawn, the cancel
 * signal and the registered class. The drawing tests send the output to a temporary file through
 * the display's options and read it back once the indicator is released. The signal test compares
 * the process's interrupt handler before and after the indicators' lifetime, since that handler is
 * state shared by the whole process. The remaining tests look the class up through the framework's
 * factory and check the text of single bar lines.
 */
#include "host/progress_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "foundation/qmk_string.h"
#include "host/framework/zeb_registry.h"

namespace {

using Kymora::ProgressDisplay;
using Kymora::ProgressDisplayOptions;

// What an indicator wrote into a temporary file.
class Output {
 public:
  Output() : file_(std::tmpfile()) {}
  ~Output() { std::fclose(file_); }
  FILE* File() const { return file_; }
  // Flushes before rewinding so that buffered writes are included, then reads from the start, so
  // each call gives the whole output and not just what is new.
  std::string Text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  FILE* file_;
};

ComPtr<IProgressIndicator> Open(ProgressDisplay& display, const char16_t* title,
                                const char16_t* text) {
  ComPtr<IProgressIndicator> indicator;
  EXPECT_EQ(display.CreateIndicator(1, QMK::String(title).Rep(), QMK::String(text).Rep(),
                                    QMK::String().Rep(), 1, indicator.Out()),
            S_OK);
  return indicator;
}

TEST(ProgressDisplay, DrawsABarOnATerminal) {
  Output output;
  ProgressDisplayOptions options;
  options.out = output.File();
  options.draw = true;
  options.barWidth = 10;
  ComPtr<ProgressDisplay> display = ProgressDisplay::Make(0x01230010, options);
  {
    // The inner block releases the indicator before the text is compared.
    ComPtr<IProgressIndicator> indicator = Open(*display.Get(), u"Processing", u"");
    EXPECT_EQ(indicator->Update(0), 0);
    EXPECT_EQ(indicator->SetText(QMK::String(u"Channel 2").Rep()), S_OK);
    EXPECT_EQ(indicator->Update(50), 0);
    EXPECT_EQ(indicator->Update(50), 0);  // the same percentage is not drawn again
    EXPECT_EQ(indicator->Update(250), 0);  // at most 100
  }
  // SetText redraws at once with the last percentage, hence the second 0% line. At 50 percent, 5
  // of the 10 cells are filled.
  EXPECT_EQ(output.Text(),
            "\rProcessing [          ] 0%\x1b[K"
            "\rProcessing: Channel 2 [          ] 0%\x1b[K"
            "\rProcessing: Channel 2 [#####     ] 50%\x1b[K"
            "\rProcessing: Channel 2 [##########] 100%\x1b[K\n");
  uint32_t type = 0;
  EXPECT_EQ(display->GetTypeId(&type), S_OK);
  EXPECT_EQ(type, 0x01230010u);
}

TEST(ProgressDisplay, SilentWhenNotATerminal) {
  Output output;
  ProgressDisplayOptions options;
  options.out = output.File();
  options.draw = false;
  ComPtr<ProgressDisplay> display = ProgressDisplay::Make(1, options);
  {
    ComPtr<IProgressIndicator> indicator = Open(*display.Get(), u"Processing", u"x");
    EXPECT_EQ(indicator->Update(10), 0);
  }
  EXPECT_EQ(output.Text(), "");
  EXPECT_EQ(display->CreateIndicator(1, nullptr, nullptr, nullptr, 1, nullptr), E_POINTER);
}

TEST(ProgressDisplay, CtrlCCancelsWhileAnIndicatorIsOpen) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  ProgressDisplayOptions options;
  options.draw = false;
  ComPtr<ProgressDisplay> display = ProgressDisplay::Make(1, options);
  {
    ComPtr<IProgressIndicator> first = Open(*display.Get(), u"Processing", u"");
    ComPtr<IProgressIndicator> second = Open(*display.Get(), u"Nested", u"");
    EXPECT_EQ(first->Update(1), 0);
    // raise returns only after the handler has run, so the next Update already sees the cancel.
    // One signal cancels both open indicators, and a nonzero result from Update reports it.
    std::raise(SIGINT);
    EXPECT_NE(first->Update(2), 0);
    EXPECT_NE(second->Update(2), 0);
  }
  // The previous handler is back, and a new indicator starts uncancelled.
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  ComPtr<IProgressIndicator> again = Open(*display.Get(), u"Processing", u"");
  EXPECT_EQ(again->Update(0), 0);
}

TEST(ProgressDisplay, RegistersUnderItsTypeId) {
  ComPtr<IZEBObjectFactory> factory;
  ComPtr<IMsgIdService> ids;
  zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
  zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  ASSERT_EQ(Kymora::RegisterProgressDisplay(factory.Get(), ids.Get()), S_OK);
  const uint32_t typeId = Kymora::ProgressTypeId(ids.Get());
  EXPECT_EQ(typeId & 0xFFFF, 16u);
  EXPECT_EQ(typeId >> 16, zeb::ClassNumberOf(kProgressClassFamily));
  ComPtr<IProgressClass> found;
  ASSERT_EQ(factory->GetClassObject(typeId, IProgressClass::kIid, found.OutVoid()), S_OK);
  ASSERT_TRUE(found);
  uint32_t reported = 0;
  found->GetTypeId(&reported);
  EXPECT_EQ(reported, typeId);
  // Released first, so the test holds no class object once the registrations are dropped.
  found.Reset();
  zeb::DropRegistrations();
}

TEST(ProgressDisplay, BarLines) {
  // Filled cells round down: 33 * 3 / 100 is 0.99 and fills none, 34 * 3 / 100 is 1.02 and fills
  // one. Percentages below 0 count as 0, and a width of 0 still gives one cell.
  EXPECT_EQ(Kymora::ProgressBarLine("T", "", 33, 3), "T [   ] 33%");
  EXPECT_EQ(Kymora::ProgressBarLine("T", "", 34, 3), "T [#  ] 34%");
  EXPECT_EQ(Kymora::ProgressBarLine("T", "a", -5, 3), "T: a [   ] 0%");
  EXPECT_EQ(Kymora::ProgressBarLine("T", "a", 100, 0), "T: a [#] 100%");
}

}  // namespace
