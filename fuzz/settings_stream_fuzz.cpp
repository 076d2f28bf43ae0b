// libFuzzer target for the document settings stream: arbitrary bytes handed to the persist
// object's Load as the host hands a stream, over a stand-in document that keeps what the
// analysis document keeps. Load must answer without throwing, and whatever it read must write
// and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/persist_stream_settings.h"
#include "analysis/settings_stream.h"
#include "foundation/log_sink.h"
#include "foundation/storage_stream.h"
#include "platform/com/stream.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// What the persist object needs of its document, with the analysis document's own stream.
struct FuzzDocument {
  static constexpr GUID kClassGuid = MakeGuid("{780DCD04-4213-447A-B105-865C6F0A2418}");

  HRESULT LoadSettingsStream(IStream* stream) {
    StorageBinIStreamLite in(stream);
    return Neuvane::ReadSettingsStream(in, Content()).result;
  }
  HRESULT SaveSettingsStream(IStream* stream, bool clearDirty) {
    StorageBinOStreamLite out(stream);
    Neuvane::WriteSettingsStream(out, Content());
    if (!out.Good() || FAILED(out.Close())) return STG_E_WRITEFAULT;
    if (clearDirty) modified = false;
    return S_OK;
  }
  void InitNewSettings() { settings = Neuvane::AnalysisSettings(); }
  Neuvane::SettingsStreamContent Content() { return {settings, *store.Get(), selectedUnit}; }

  bool modified = false;
  bool registeredWithHost = false;
  Neuvane::AnalysisSettings settings;
  ComPtr<Neuvane::SpikeData> store = Neuvane::SpikeData::Make(nullptr);
  int32_t selectedUnit = -1;
  PersistStreamSettings<FuzzDocument> persist{this};
};

std::vector<uint8_t> Saved(FuzzDocument& document) {
  ComPtr<IStream> stream = ComPtr<IStream>::Adopt(platform::CreateMemoryStream());
  Check(document.persist.Save(stream.Get(), TRUE) == S_OK);
  return platform::MemoryStreamBytes(stream.Get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    QMK::SetLogSinkForTesting([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  FuzzDocument first;
  {
    ComPtr<IStream> stream =
        ComPtr<IStream>::Adopt(platform::CreateMemoryStream(std::vector<uint8_t>(data, data + size)));
    first.persist.Load(stream.Get());
    Check(first.persist.loaded);
  }
  // What was read, written and read again, writes the same bytes.
  const std::vector<uint8_t> written = Saved(first);
  FuzzDocument second;
  {
    ComPtr<IStream> stream = ComPtr<IStream>::Adopt(platform::CreateMemoryStream(written));
    Check(second.persist.Load(stream.Get()) == S_OK);
  }
  Check(Saved(second) == written);
  return 0;
}
