/*
 * Makes message objects and answers query messages from stored values. The message creator, the
 * query factory and HostValueSource all build through HostMessage::Make, the factory with target 0
 * and no value. A message's id, flags and target are fixed at construction, while its value and
 * sender can be set later. Every value source enters a shared set when constructed and leaves it
 * when destroyed, and Find relies on that set.
 */
#include "host/framework/host_message.h"

#include <cstring>
#include <new>
#include <set>

namespace zeb {

namespace {

constexpr MsgValue kNoValue{MsgValueType::kNone, {}};

// The framework's live sources, so that an interface pointer can be told apart.
std::mutex sourcesMutex;
std::set<const IMessageValueSource*>& LiveSources() {
  static std::set<const IMessageValueSource*> sources;
  return sources;
}

}  // namespace

HostMessage::HostMessage(uint32_t id, uint32_t flags, uint64_t target, const MsgValue* value)
    : id_(id), flags_(flags), target_(target), value_(kNoValue) {
  // Read as the 12 packed bytes it is declared to be, whatever its alignment.
  if (value) std::memcpy(&value_, value, sizeof value_);
}

HRESULT HostMessage::GetTarget(uint64_t* out) {
  if (!out) return E_POINTER;
  *out = target_;
  return S_OK;
}

HRESULT HostMessage::SetValue(const MsgValue* value) {
  if (value)
    std::memcpy(&value_, value, sizeof value_);
  else
    value_ = kNoValue;
  return S_OK;
}

HRESULT HostMessage::GetId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = id_;
  return S_OK;
}

HRESULT HostMessage::GetFlags(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = flags_;
  return S_OK;
}

// The pointer leads into the message itself: it is good only while the message lives, and a later
// SetValue changes what it shows.
HRESULT HostMessage::GetValue(const MsgValue** out) {
  if (!out) return E_POINTER;
  *out = &value_;
  return S_OK;
}

HRESULT HostMessage::SetSender(const void* sender) {
  sender_.store(sender);
  return S_OK;
}

HRESULT HostMessage::IsSender(const void* sender, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  // Loaded once, so that both tests below see the same sender. A message without a sender answers
  // VARIANT_FALSE even when asked about null.
  const void* current = sender_.load();
  *out = current && current == sender ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT MessageCreatorObject::CreateMessage(uint32_t id, uint32_t flags, uint64_t target,
                                            uint32_t /*reserved*/, const void* value,
                                            IMessage** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    *out = HostMessage::Make(id, flags, target, static_cast<const MsgValue*>(value));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT QueryMessageFactoryObject::CreateQueryMessage(uint32_t id, uint32_t flags, IMessage** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    *out = HostMessage::Make(id, flags, 0, nullptr);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HostValueSource::HostValueSource() {
  std::lock_guard lock(sourcesMutex);
  LiveSources().insert(this);
}

HostValueSource::~HostValueSource() {
  std::lock_guard lock(sourcesMutex);
  LiveSources().erase(this);
}

HostValueSource* HostValueSource::Find(IMessageValueSource* source) {
  std::lock_guard lock(sourcesMutex);
  // The pointer is looked up by address before anything is called on it. Only HostValueSource
  // constructors fill the set, which is what makes the downcast below valid. No reference is
  // added.
  if (!source || !LiveSources().count(source)) return nullptr;
  return static_cast<HostValueSource*>(source);
}

HRESULT HostValueSource::AnswerMessage(IMessage* query, IUnknown** answer) {
  if (!answer) return E_POINTER;
  *answer = nullptr;
  if (!query) return E_POINTER;
  // Counts queries that end without an answer too, such as one for an id with no value.
  ++queries_;
  uint32_t id = 0;
  uint32_t flags = 0;
  uint64_t target = 0;
  if (FAILED(query->GetId(&id))) return E_INVALIDARG;
  if (FAILED(query->GetFlags(&flags))) flags = 0;
  if (FAILED(query->GetTarget(&target))) target = 0;
  MsgValue value;
  {
    // The value is copied out so that the lock ends before the message is allocated. An unknown id
    // gives S_FALSE with a null answer.
    std::lock_guard lock(mutex_);
    const auto it = values_.find(id);
    if (it == values_.end()) return S_FALSE;
    value = it->second;
  }
  try {
    *answer = HostMessage::Make(id, flags, target, &value);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void HostValueSource::SetValue(uint32_t id, const MsgValue& value) {
  std::lock_guard lock(mutex_);
  values_[id] = value;
}

}  // namespace zeb
