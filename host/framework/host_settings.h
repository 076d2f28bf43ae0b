// The host's settings as the views see them: the values kept from every message routed with
// the keep-setting flag (0x20), one per id, the display preferences with their defaults, the
// settings reader a data document hands out as its service 21 (reads and pulls), and the
// subject through which the host tells every open view that a display preference changed.
//
//   zeb::SetDisplayPreference(FixedMessageId::kDisplayGraticuleDots, zeb::MakeInt32Value(1));
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "host/framework/zeb_registry.h"
#include "platform/com/com_object.h"
#include "sdk/zeb_document.h"
#include "sdk/zeb_messages.h"

namespace zeb {

// The display preferences' defaults, what the reader answers for an id nobody set:
//   0x800C0009 graticule shown   1
//   0x800C000A graticule colour  7 (index of the host colour table: silver)
//   0x800C000B value B           0
//   0x800C000C count             1
//   0x800C000D index colour      0 (index of the module's palette)
//   0x800C000E graticule dots    0 (dotted lines)
ZEB_API std::optional<MsgValue> DefaultDisplayPreference(uint32_t id);

// KeepSetting(): the value kept for id from now on (the router calls it for every message it
// routes with kMsgFlagKeepSetting and a value). A value without a type is not kept.
ZEB_API void KeepSetting(uint32_t id, const MsgValue& value);
// KeptSetting(): the value kept for id, or its display default, or nothing.
ZEB_API std::optional<MsgValue> KeptSetting(uint32_t id);
// ForgetKeptSettings(): every kept value goes; the defaults stay.
ZEB_API void ForgetKeptSettings();

// DisplayPreferenceSubject(): the subject the framework attaches every view it opens to; it
// lives as long as the process.
ZEB_API ISubject* DisplayPreferenceSubject();
// DisplayPreferenceNotification(): notification 8 of the recording notification class, the
// id under which a view hears of a changed display preference; 0 while no class number can
// be had.
ZEB_API uint32_t DisplayPreferenceNotification();
// SetDisplayPreference(): keeps the value for the display preference id and tells every view
// attached to the subject (payload: uint32 id, the value's first 4 bytes); the number of
// observers told; 0, with nothing kept, for an id that is not one of the six.
ZEB_API size_t SetDisplayPreference(uint32_t id, const MsgValue& value);

// CreateSettingsReader(): a data document's service 21 over the kept settings.
ZEB_API ComPtr<IUnknown> CreateSettingsReader();

// HostSettingsReader: reads the kept settings for the module's views; answers pulls of the
// views' own settings with a message of the query's id, flags and target.
class HostSettingsReader final
    : public platform::ComObject<HostSettingsReader, IDocumentService21, IMessageValueSource> {
 public:
  HRESULT ReadInteger(IMessage* message, int32_t* out) override;
  HRESULT ReadSwitch(IMessage* message, int32_t* out) override;
  HRESULT ReadWord(IMessage* message, uint32_t* out) override;
  HRESULT AnswerMessage(IMessage* query, IUnknown** answer) override;

  size_t Reads() const { return reads_; }

 private:
  // The kept value of the message's id; S_FALSE without one.
  HRESULT Lookup(IMessage* message, const void* out, MsgValue& value);

  size_t reads_ = 0;
};

}  // namespace zeb
