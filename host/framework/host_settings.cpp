/*
 * Keeps one value per setting id and serves it to readers, falling back to built-in display
 * defaults. KeepSetting writes the shared map and KeptSetting reads it, both under settingsMutex;
 * the reader's typed reads and its message answers all go through KeptSetting.
 * SetDisplayPreference stores first and then notifies the observers of one process-long subject.
 */
#include "host/framework/host_settings.h"

#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "host/framework/host_message.h"
#include "host/framework/host_subject.h"
#include "sdk/recording_notifications.h"

namespace zeb {

namespace {

std::mutex settingsMutex;
std::map<uint32_t, MsgValue>& Kept() {
  static std::map<uint32_t, MsgValue> kept;
  return kept;
}

bool IsDisplayPreference(uint32_t id) {
  // A plain range test, so the display preference ids must stay contiguous, with these two as the
  // lowest and highest.
  return id >= FixedMessageId::kDisplayGraticuleShown &&
         id <= FixedMessageId::kDisplayGraticuleDots;
}

int32_t FirstWord(const MsgValue& value) {
  int32_t word = 0;
  std::memcpy(&word, value.value, sizeof word);
  return word;
}

double AsDouble(const MsgValue& value) {
  double real = 0.0;
  std::memcpy(&real, value.value, sizeof real);
  return real;
}

}  // namespace

std::optional<MsgValue> DefaultDisplayPreference(uint32_t id) {
  switch (id) {
    case FixedMessageId::kDisplayGraticuleShown:
      return MakeInt32Value(1);
    case FixedMessageId::kDisplayGraticuleColour:
      return MakeInt32Value(7);
    case FixedMessageId::kDisplayValueB:
      return MakeInt32Value(0);
    case FixedMessageId::kDisplayCount:
      return MakeInt32Value(1);
    case FixedMessageId::kDisplayIndexColour:
      return MakeInt32Value(0);
    case FixedMessageId::kDisplayGraticuleDots:
      return MakeInt32Value(0);
    default:
      return std::nullopt;
  }
}

void KeepSetting(uint32_t id, const MsgValue& value) {
  // A typeless value is dropped rather than stored, so it neither erases an earlier value nor
  // hides a display default.
  if (value.valueType == MsgValueType::kNone) return;
  std::lock_guard lock(settingsMutex);
  Kept()[id] = value;
}

std::optional<MsgValue> KeptSetting(uint32_t id) {
  {
    // The lock covers only the map lookup and the copy of the value; the defaults are constants
    // and need none. A kept value wins over the default.
    std::lock_guard lock(settingsMutex);
    const auto it = Kept().find(id);
    if (it != Kept().end()) return it->second;
  }
  return DefaultDisplayPreference(id);
}

void ForgetKeptSettings() {
  std::lock_guard lock(settingsMutex);
  Kept().clear();
}

ISubject* DisplayPreferenceSubject() {
  // Never released: views of any module may be attached until the process ends, and the
  // framework it reports to is a static that may go first.
  static ISubject* const subject = [] { return HostSubject::Create(); }();
  return subject;
}

uint32_t DisplayPreferenceNotification() {
  ComPtr<IMsgIdService> ids;
  if (IUnknown* framework = FrameworkClassObject())
    framework->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  uint32_t number = 0;
  if (!ids || FAILED(ids->GetClassNumber(&kRecordingNotificationClass, &number)) || number == 0)
    return 0;
  // The class number fills the high 16 bits and the notice the low ones: class number 5 gives
  // 0x00050000 combined with the notice number.
  return (number & 0xFFFF) << 16 | RecordingNotice::kDisplayPreferenceChanged;
}

size_t SetDisplayPreference(uint32_t id, const MsgValue& value) {
  if (!IsDisplayPreference(id) || value.valueType == MsgValueType::kNone) return 0;
  // Kept before anyone is told, so an observer that reads the setting back on the notice finds the
  // new value. KeepSetting has released settingsMutex by then, so such a read does not deadlock.
  // The value stays kept even if no notification id can be had and 0 is returned.
  KeepSetting(id, value);
  const uint32_t notification = DisplayPreferenceNotification();
  if (notification == 0) return 0;
  // Bytes 0 to 3 carry the id and bytes 4 to 7 the first half of the value, both in the machine's
  // byte order. A double therefore arrives incomplete and has to be read through the settings
  // reader.
  std::vector<uint8_t> payload(8, 0);
  std::memcpy(payload.data(), &id, sizeof id);
  std::memcpy(payload.data() + 4, value.value, 4);
  return NotifySubject(DisplayPreferenceSubject(), notification, payload);
}

ComPtr<IUnknown> CreateSettingsReader() {
  return ComPtr<IUnknown>::Adopt(HostSettingsReader::Create());
}

HRESULT HostSettingsReader::Lookup(IMessage* message, const void* out, MsgValue& value) {
  // The out pointer is passed only for this null check, as const void* so that signed and unsigned
  // callers can share it.
  if (!message || !out) return E_POINTER;
  ++reads_;
  uint32_t id = 0;
  if (FAILED(message->GetId(&id))) return E_INVALIDARG;
  const std::optional<MsgValue> kept = KeptSetting(id);
  if (!kept) return S_FALSE;
  value = *kept;
  return S_OK;
}

HRESULT HostSettingsReader::ReadInteger(IMessage* message, int32_t* out) {
  MsgValue value{};
  const HRESULT hr = Lookup(message, out, value);
  // Compared with S_OK rather than tested with FAILED, because S_FALSE counts as success although
  // Lookup has filled in no value.
  if (hr != S_OK) return hr;
  if (value.valueType != MsgValueType::kDouble) {
    *out = FirstWord(value);
    return S_OK;
  }
  // A real number is answered only when it is a whole number an int32 holds.
  const double real = AsDouble(value);
  // 3.0 passes and becomes 3, while 2.5 and 3000000000.0 give E_INVALIDARG. The range is tested
  // before the cast, since converting a double that does not fit an int32_t is undefined.
  if (!std::isfinite(real) || real != std::trunc(real) || real < INT32_MIN || real > INT32_MAX)
    return E_INVALIDARG;
  *out = static_cast<int32_t>(real);
  return S_OK;
}

HRESULT HostSettingsReader::ReadSwitch(IMessage* message, int32_t* out) {
  MsgValue value{};
  const HRESULT hr = Lookup(message, out, value);
  if (hr != S_OK) return hr;
  // A double is compared as a whole: the first four bytes of 1.0 are zero on a little-endian
  // machine, so FirstWord would take it for off.
  const bool on =
      value.valueType == MsgValueType::kDouble ? AsDouble(value) != 0.0 : FirstWord(value) != 0;
  *out = on ? 1 : 0;
  return S_OK;
}

HRESULT HostSettingsReader::ReadWord(IMessage* message, uint32_t* out) {
  MsgValue value{};
  const HRESULT hr = Lookup(message, out, value);
  if (hr != S_OK) return hr;
  // The raw first four bytes, whatever the type; unlike in ReadInteger, a double is not converted.
  std::memcpy(out, value.value, sizeof *out);
  return S_OK;
}

HRESULT HostSettingsReader::AnswerMessage(IMessage* query, IUnknown** answer) {
  if (!answer) return E_POINTER;
  *answer = nullptr;
  if (!query) return E_POINTER;
  uint32_t id = 0;
  uint32_t flags = 0;
  uint64_t target = 0;
  if (FAILED(query->GetId(&id))) return E_INVALIDARG;
  if (FAILED(query->GetFlags(&flags))) flags = 0;
  if (FAILED(query->GetTarget(&target))) target = 0;
  const std::optional<MsgValue> kept = KeptSetting(id);
  if (!kept) return S_FALSE;
  try {
    *answer = HostMessage::Make(id, flags, target, &*kept);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace zeb
