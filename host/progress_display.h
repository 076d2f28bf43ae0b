// The host's progress display: the class object modules find by the progress type id, whose
// indicators draw a progress bar on a terminal (and stay silent when the output is not one).
// Ctrl-C while an indicator is open asks the work to cancel. The kymora program registers it.
#pragma once

#include <cstdio>
#include <string>

#include "platform/com/com_object.h"
#include "sdk/progress_display.h"

namespace Kymora {

struct ProgressDisplayOptions {
  FILE* out = stderr;
  // Draw at all: by default only when out is a terminal.
  bool draw = false;
  int barWidth = 30;

  // ForStandardError(): stderr, drawn when it is a terminal.
  static ProgressDisplayOptions ForStandardError();
};

// ProgressTypeId(): the type id of the progress class, from the framework's message-id
// service (the class number of kProgressClassFamily, shifted, and index 16); 0 without one.
uint32_t ProgressTypeId(IMsgIdService* ids);

class ProgressDisplay : public platform::ComObject<ProgressDisplay, IProgressClass> {
 public:
  static ComPtr<ProgressDisplay> Make(uint32_t typeId, ProgressDisplayOptions options);

  HRESULT GetTypeId(uint32_t* out) override;
  HRESULT GetCategory(const GUID** out) override;
  HRESULT GetName(BSTR* out) override;
  HRESULT IsCategory(const GUID* category) override;
  // CreateIndicator(): a new indicator with the title and texts; the flags are not used.
  HRESULT CreateIndicator(int32_t flags, IQMKString* title, IQMKString* text,
                          IQMKString* secondText, int32_t style,
                          IProgressIndicator** out) override;

 private:
  friend class platform::ComObject<ProgressDisplay, IProgressClass>;
  ProgressDisplay(uint32_t typeId, ProgressDisplayOptions options)
      : typeId_(typeId), options_(options) {}

  uint32_t typeId_;
  ProgressDisplayOptions options_;
};

// RegisterProgressDisplay(): a display on standard error, registered with the framework's
// object factory under its type id.
HRESULT RegisterProgressDisplay(IZEBObjectFactory* factory, IMsgIdService* ids);

// ProgressBarLine(): the line an indicator draws (without the carriage return that starts it).
std::string ProgressBarLine(const std::string& title, const std::string& text, int percent,
                            int barWidth);

}  // namespace Kymora
