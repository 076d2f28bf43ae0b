// The analysis document's side of its persist object: the settings stream written and read
// over the host's IStream, the persist object handed to the host, and new default settings.
#include "analysis/persist_stream_settings.h"

#include <memory>

#include "analysis/document_texts.h"
#include "analysis/settings_stream.h"
#include "analysis/spike_doc.h"
#include "foundation/resource_string.h"
#include "foundation/storage_stream.h"
#include "platform/com/library.h"
#include "platform/owl/application.h"
#include "platform/win32/message_box.h"
#include "resources/module_strings.h"

namespace Neuvane {
namespace {

// ShowLaterVersionMessage(): tells the user that the settings are kept at their defaults,
// over the application's main window when there is one.
void ShowLaterVersionMessage() {
  // Both texts are loaded once per process.
  static const QMK::String caption = DocumentText(StringId::kModuleName);
  static const QMK::String text = DocumentText(StringId::kSettingsFromLaterVersion);
  HWND owner = nullptr;
  if (TApplication* application = platform::GetApplicationObject()) {
    if (TWindow* main = application->GetMainWindow()) owner = main->GetHandle();
  }
  MessageBoxExW(owner, text.CStr(), caption.CStr(), MB_OK | MB_ICONEXCLAMATION, 0);
}

}  // namespace

HRESULT SpikeDoc::GetPersistObject(uint32_t flag, uint32_t kind, int32_t* outValue, void** out) {
  if (outValue) *outValue = 0;
  if (!out) return E_POINTER;
  if (flag == 0 && kind == 2) {
    *out = static_cast<IPersistStreamInit*>(&settingsPersist);
    return S_OK;
  }
  *out = nullptr;
  return S_FALSE;
}

HRESULT SpikeDoc::SaveSettingsStream(IStream* stream, bool clearDirty) {
  StorageBinOStreamLite out(stream);
  WriteSettingsStream(out, {*settings, *spikeData.Get(), dataPadUnit});
  // Close() also answers for every write before it, the header's and the flush's included.
  const bool written = out.Good() && SUCCEEDED(out.Close());
  if (!written) return STG_E_WRITEFAULT;
  if (clearDirty) modified = false;
  return S_OK;
}

HRESULT SpikeDoc::LoadSettingsStream(IStream* stream) {
  StorageBinIStreamLite in(stream);
  const SettingsStreamLoad load = ReadSettingsStream(in, {*settings, *spikeData.Get(), dataPadUnit});
  if (load.fromLaterVersion) ShowLaterVersionMessage();
  // The analysis is restored once the host has finished loading.
  if (load.applied) restorePending = true;
  return load.result;
}

void SpikeDoc::InitNewSettings() {
  // Made first: a failure leaves the document as it was.
  auto fresh = std::make_unique<AnalysisSettings>();
  spikeData->ClearSpikes();
  settings = std::move(fresh);
}

}  // namespace Neuvane
