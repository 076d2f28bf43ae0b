// libFuzzer target for the channel calculation's settings stream: arbitrary bytes in the host's
// binary stream handed to the settings class's CreateFromStream, as the host rebuilds saved
// settings, and to Load of settings that exist. Both must answer without throwing; a stream
// read whole saves back to its own fields, anything else leaves the fields as they were.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/bin_stream.h"
#include "module/calc_class.h"
#include "module/spike_channel_calculation.h"

namespace {

using Settings = Neuvane::SpikeChannelCalculation::Settings;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The stored fields, compared bit for bit (a NaN limit is a value read).
struct Fields {
  int32_t unitId;
  int32_t mode;
  float minimum;
  float maximum;
};

Fields FieldsOf(const Settings& s) { return {s.unitId, s.mode, s.minimum, s.maximum}; }

bool SameFields(const Settings& a, const Fields& b) {
  const Fields f = FieldsOf(a);
  return f.unitId == b.unitId && f.mode == b.mode &&
         std::memcmp(&f.minimum, &b.minimum, sizeof(float)) == 0 &&
         std::memcmp(&f.maximum, &b.maximum, sizeof(float)) == 0;
}

Neuvane::CalcClass<Neuvane::SpikeChannelCalculation>& TheClass() {
  static const GUID guid = MakeGuid("{2F9A6C1E-8B3D-4E75-A0C4-6D1B9E3F7A52}");
  static Neuvane::CalcClassDescriptor descriptor{QMK::String(u"Neuvane"), QMK::String(u"Neuvane"),
                                                 0, &guid, 0, 1};
  static Neuvane::CalcClass<Neuvane::SpikeChannelCalculation> calcClass(&descriptor);
  return calcClass;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  ComPtr<Kymora::HostBinStream> in = Kymora::HostBinStream::Make(bytes);
  ComPtr<IPersistObject> made;
  const HRESULT hr = TheClass().Settings()->CreateFromStream(in.Get(), made.Out());
  Check(static_cast<bool>(made));
  const Settings* rebuilt = Settings::FromUnknown(made.Get());
  Check(rebuilt != nullptr);
  const ComPtr<IPersistObject> defaults = ComPtr<IPersistObject>::Adopt(
      new Settings(&TheClass().Descriptor(), -1));
  if (hr != S_OK) {
    Check(hr == E_FAIL || hr == kSettingsFromLaterVersion);
    Check(SameFields(*rebuilt, FieldsOf(*Settings::FromUnknown(defaults.Get()))));
  } else {
    // Read whole: version 0 or 1 and four fields, written back as version 1.
    Check(size >= 20);
    ComPtr<Kymora::HostBinStream> out = Kymora::HostBinStream::Make();
    Check(made->Save(out.Get()) == S_OK);
    Check(out->Bytes().size() == 20);
    Check(std::memcmp(out->Bytes().data() + 4, data + 4, 16) == 0);
  }
  // Loaded into settings that exist: changed only when the stream is read whole.
  ComPtr<Kymora::HostBinStream> again = Kymora::HostBinStream::Make(bytes);
  Settings* target = Settings::FromUnknown(defaults.Get());
  target->unitId = 5;
  target->mode = 1;
  const Fields before = FieldsOf(*target);
  const HRESULT loaded = defaults->Load(again.Get());
  Check(loaded == hr);
  Check(SameFields(*target, loaded == S_OK ? FieldsOf(*rebuilt) : before));
  return 0;
}
