/*
 * Hands out a channel's units and SI prefix as objects that stand apart from the recording. The
 * properties object copies both from the ChannelInfo, and each request for the units property
 * makes a new ChannelUnits with its own copy. Later changes to the ChannelInfo therefore do not
 * show in objects already made.
 */
#include "host/channel_properties.h"

#include <string>

#include "host/strings/host_string.h"
#include "platform/com/codepage.h"
#include "platform/com/com_object.h"

namespace Kymora {
namespace {

// AnswerMade(): hands out what make() returns, with its reference, through out; a failed
// allocation answers E_OUTOFMEMORY, since nothing may be thrown across the interface.
template <class T, class Make>
HRESULT AnswerMade(T** out, Make make) {
  *out = nullptr;
  try {
    *out = make();
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

class ChannelUnits final : public platform::ComObject<ChannelUnits, IChannelUnits> {
 public:
  // The text is held by value, so a units object stays usable after the properties object it came
  // from is released.
  ChannelUnits(std::u16string units, int prefix) : units_(std::move(units)), prefix_(prefix) {}

  HRESULT GetPrefixIndex(int32_t* out) override {
    if (!out) return E_POINTER;
    *out = prefix_;
    return S_OK;
  }
  HRESULT GetUnitsText(uint32_t, IQMKString** out) override {
    if (!out) return E_POINTER;
    return AnswerMade(out, [&] { return MakeString(units_); });
  }

 private:
  const std::u16string units_;
  const int prefix_;
};

class ChannelProperties final : public platform::ComObject<ChannelProperties, IChannelProperties> {
 public:
  // The text is converted once, here. MakeChannelProperties has no handler, so a failed allocation
  // in the conversion reaches its caller as an exception.
  explicit ChannelProperties(const ChannelInfo& channel)
      : units_(platform::Utf8ToUtf16(channel.units)), prefix_(channel.siPrefix) {}

  HRESULT GetPropertyObject(uint32_t property, IChannelUnits** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (property != kChannelUnitsProperty) return E_INVALIDARG;
    return AnswerMade(out, [&] { return ChannelUnits::Create(units_, prefix_); });
  }

 private:
  const std::u16string units_;
  const int prefix_;
};

}  // namespace

ComPtr<IChannelProperties> MakeChannelProperties(const ChannelInfo& channel) {
  return ComPtr<IChannelProperties>::Adopt(ChannelProperties::Create(channel));
}

}  // namespace Kymora
