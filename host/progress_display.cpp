/*
 * Shows the progress of work as one terminal line that is drawn over itself.
 * RegisterProgressDisplay() works out the type id, builds the class object with the options for
 * standard error and hands it to the factory. CreateIndicator() passes those options on to a new
 * indicator, which redraws through ProgressBarLine() when its percentage changes or a text is set.
 * A pending interrupt reaches the working code as the return value of Update(), so cancelling
 * depends on that code calling it.
 */
#include "host/progress_display.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "host/interrupt_watch.h"
#include "host/strings/host_string.h"
#include "platform/com/codepage.h"

namespace Kymora {
namespace {

class TerminalIndicator : public platform::ComObject<TerminalIndicator, IProgressIndicator> {
 public:
  TerminalIndicator(std::string title, std::string text, const ProgressDisplayOptions& options)
      : title_(std::move(title)), text_(std::move(text)), options_(options) {}
  ~TerminalIndicator() override {
    // The finished bar stays on its own line.
    if (drawn_) {
      std::fputc('\n', options_.out);
      std::fflush(options_.out);
    }
  }

  int32_t Update(int32_t percent) override {
    percent = std::clamp(percent, 0, 100);
    // percent_ starts at -1, so a first Update(0) draws too; a repeated value writes nothing.
    if (percent != percent_) {
      percent_ = percent;
      Draw();
    }
    // Checked even when nothing was redrawn, so an interrupt is reported while the percentage
    // stands still.
    return InterruptRequested() ? 1 : 0;
  }
  HRESULT SetText(IQMKString* text) override {
    try {
      text_ = Utf8Of(text);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    Draw();
    return S_OK;
  }

 private:
  void Draw() {
    // With drawing off, drawn_ stays false and the destructor writes no newline either.
    if (!options_.draw) return;
    // A text set before the first Update() shows 0%, as the starting -1 is lifted to 0 here.
    const std::string line =
        ProgressBarLine(title_, text_, std::max(percent_, 0), options_.barWidth);
    // Back to the line's start, the line, then clear what a longer line left behind.
    std::fprintf(options_.out, "\r%s\x1b[K", line.c_str());
    std::fflush(options_.out);
    drawn_ = true;
  }

  std::string title_;
  std::string text_;
  ProgressDisplayOptions options_;
  // Ctrl-C while the indicator is open asks the work to cancel.
  InterruptScope interrupts_;
  int percent_ = -1;
  bool drawn_ = false;
};

}  // namespace

ProgressDisplayOptions ProgressDisplayOptions::ForStandardError() {
  ProgressDisplayOptions options;
  options.out = stderr;
  options.draw = isatty(fileno(stderr)) == 1;
  return options;
}

uint32_t ProgressTypeId(IMsgIdService* ids) {
  uint32_t number = 0;
  if (!ids || FAILED(ids->GetClassNumber(&kProgressClassFamily, &number))) return 0;
  // Class number 3 with index 16 gives 0x00030010; the mask keeps the low 16 bits of the number,
  // the part that survives the shift.
  return (number & 0xFFFF) << 16 | kProgressClassIndex;
}

std::string ProgressBarLine(const std::string& title, const std::string& text, int percent,
                            int barWidth) {
  percent = std::clamp(percent, 0, 100);
  barWidth = std::max(barWidth, 1);
  // Rounds down: 99% of a bar 30 wide fills 29 places, so the bar is full at 100% alone.
  const int filled = percent * barWidth / 100;
  std::string line = title;
  if (!text.empty()) line += ": " + text;
  line += " [" + std::string(static_cast<size_t>(filled), '#') +
          std::string(static_cast<size_t>(barWidth - filled), ' ') + "] ";
  line += std::to_string(percent) + "%";
  return line;
}

ComPtr<ProgressDisplay> ProgressDisplay::Make(uint32_t typeId, ProgressDisplayOptions options) {
  return ComPtr<ProgressDisplay>::Adopt(static_cast<ProgressDisplay*>(Create(typeId, options)));
}

HRESULT ProgressDisplay::GetTypeId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = typeId_;
  return S_OK;
}

HRESULT ProgressDisplay::GetCategory(const GUID** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

HRESULT ProgressDisplay::GetName(BSTR* out) {
  if (!out) return E_POINTER;
  // The caller passes null or a string it owns, as the old value is freed before it is replaced.
  if (*out) SysFreeString(*out);
  *out = SysAllocString(u"Progress display");
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ProgressDisplay::IsCategory(const GUID*) { return S_FALSE; }

HRESULT ProgressDisplay::CreateIndicator(int32_t, IQMKString* title, IQMKString* text,
                                         IQMKString* secondText, int32_t,
                                         IProgressIndicator** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    std::string shown = Utf8Of(text);
    const std::string second = Utf8Of(secondText);
    // "Reading" and "page 2" become "Reading page 2"; without a first text the second gets no
    // leading space.
    if (!second.empty()) shown += (shown.empty() ? "" : " ") + second;
    *out = TerminalIndicator::Create(Utf8Of(title), std::move(shown), options_);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RegisterProgressDisplay(IZEBObjectFactory* factory, IMsgIdService* ids) {
  if (!factory) return E_POINTER;
  const uint32_t typeId = ProgressTypeId(ids);
  // Zero is how ProgressTypeId() reports failure, so it must not be registered as an id.
  if (typeId == 0) return E_FAIL;
  ComPtr<ProgressDisplay> display =
      ProgressDisplay::Make(typeId, ProgressDisplayOptions::ForStandardError());
  return factory->RegisterClassObject(display.Get());
}

}  // namespace Kymora
