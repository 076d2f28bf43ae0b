// Test doubles for the module's message and command code: messages, command-state objects,
// subjects, value sources, class message handlers and leaf handlers that record what they are
// asked and count their references, so that tests can say who held what.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "sdk/zeb_framework.h"
#include "tests/support/fake_unknown.h"

namespace framework_test {

// FakeMessage: a heap message that deletes itself at count 0; Live() counts the living.
class FakeMessage final : public test_support::HeapFakeUnknown<FakeMessage, IMessage> {
 public:
  static FakeMessage* Make(uint32_t id, uint32_t flags, uint64_t target = 0,
                           const MsgValue* value = nullptr) {
    return new FakeMessage(id, flags, target, value);
  }

  HRESULT GetTarget(uint64_t* out) override {
    *out = target;
    return S_OK;
  }
  HRESULT SetValue(const MsgValue* v) override {
    if (v)
      value = *v;
    else
      value = MsgValue{MsgValueType::kNone, {}};
    return S_OK;
  }
  HRESULT GetId(uint32_t* out) override {
    *out = id;
    return S_OK;
  }
  HRESULT GetFlags(uint32_t* out) override {
    *out = flags;
    return S_OK;
  }
  HRESULT GetValue(const MsgValue** out) override {
    *out = &value;
    return S_OK;
  }
  HRESULT SetSender(const void* s) override {
    sender = s;
    senders.push_back(s);
    return S_OK;
  }
  HRESULT IsSender(const void* s, VARIANT_BOOL* out) override {
    *out = sender && sender == s ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  uint32_t id;
  uint32_t flags;
  uint64_t target;
  MsgValue value{MsgValueType::kNone, {}};
  const void* sender = nullptr;
  std::vector<const void*> senders;  // every SetSender call

 private:
  FakeMessage(uint32_t i, uint32_t f, uint64_t t, const MsgValue* v) : id(i), flags(f), target(t) {
    if (v) value = *v;
  }
};

// Values of each type.
inline MsgValue Int32Value(int32_t v) {
  MsgValue value{MsgValueType::kInt32, {}};
  std::memcpy(value.value, &v, sizeof v);
  return value;
}
inline MsgValue IdValue(uint32_t v) {
  MsgValue value{MsgValueType::kId, {}};
  std::memcpy(value.value, &v, sizeof v);
  return value;
}
inline MsgValue DoubleValue(double v) {
  MsgValue value{MsgValueType::kDouble, {}};
  std::memcpy(value.value, &v, sizeof v);
  return value;
}
inline MsgValue NoValue() { return MsgValue{MsgValueType::kNone, {}}; }

// FakeCommandUI: records what an update handler set.
class FakeCommandUI final : public test_support::FakeUnknown<ICommandUI> {
 public:
  HRESULT SetText(IQMKString* t) override {
    text = std::u16string(QMK::String(t).View());
    calls.push_back("text");
    return S_OK;
  }
  HRESULT Enable(VARIANT_BOOL on) override {
    enabled = on;
    calls.push_back(on == VARIANT_TRUE ? "enable" : "disable");
    return S_OK;
  }
  HRESULT SetCheck(int32_t s, int32_t m) override {
    check = s;
    mask = m;
    calls.push_back("check");
    return S_OK;
  }
  std::vector<std::string> calls;
  std::u16string text;
  VARIANT_BOOL enabled = 1;  // neither on nor off until set
  int32_t check = -1;
  int32_t mask = -1;
};

// FakeSubject: records attached observers and subscriptions.
class FakeSubject final : public test_support::FakeUnknown<ISubject> {
 public:
  HRESULT AttachObserver(IObserver* observer) override {
    attached.push_back(observer);
    if (askToObserve) observer->ObserveSubject(this);
    return S_OK;
  }
  HRESULT FireNotification(uint32_t id, const void* data) override {
    fired.push_back(id);
    if (data) std::memcpy(&firedData, data, sizeof firedData);
    return S_OK;
  }
  HRESULT DetachObserver(IObserver*) override { return S_OK; }
  HRESULT Subscribe(IObserver* observer, uint32_t id, uint32_t reserved) override {
    subscribed.push_back(id);
    subscriber = observer;
    reservedArgument = reserved;
    return S_OK;
  }
  bool askToObserve = false;
  std::vector<IObserver*> attached;
  std::vector<uint32_t> subscribed;
  IObserver* subscriber = nullptr;
  uint32_t reservedArgument = 0xFFFFFFFF;
  std::vector<uint32_t> fired;
  uint64_t firedData = 0;
};

// FakeValueSource: answers every query with a message of the query's id carrying value, or
// with nothing, or with an object that is no message.
class FakeValueSource final : public test_support::FakeUnknown<IMessageValueSource> {
 public:
  enum class Answer { kValue, kNothing, kNoMessage };
  HRESULT AnswerMessage(IMessage* query, IUnknown** answer) override {
    ++queries;
    *answer = nullptr;
    uint32_t id = 0;
    query->GetId(&id);
    switch (mode) {
      case Answer::kValue:
        *answer = FakeMessage::Make(id, 0, 0, &value);
        return S_OK;
      case Answer::kNoMessage:
        noMessage.AddRef();
        *answer = &noMessage;
        return S_OK;
      case Answer::kNothing:
        return S_FALSE;
    }
    return S_FALSE;
  }
  struct NoMessage final : test_support::FakeUnknown<IUnknown> {};
  Answer mode = Answer::kValue;
  MsgValue value{MsgValueType::kNone, {}};
  NoMessage noMessage;
  int queries = 0;
};

// FakeClassHandler: a class message handler that takes every command and counts its
// references.
class FakeClassHandler final : public test_support::FakeUnknown<IClassMessageHandler> {
 public:
  HRESULT AddCommand(IZEBCommand*) override { return S_OK; }
};

// LeafHandler: a child handler that takes every message it is offered and remembers its parent.
class LeafHandler final : public test_support::FakeUnknown<IMessageHandler> {
 public:
  HRESULT HandleMessage(IMessage*) override {
    ++messages;
    return 1;
  }
  HRESULT AddChild(IMessageHandler*) override { return E_NOTIMPL; }
  HRESULT RemoveChild(IMessageHandler*) override { return E_NOTIMPL; }
  HRESULT SetParent(IMessageHandler* p) override {
    parent = p;
    return S_OK;
  }
  HRESULT GetOrigin(IMessageHandler** out) override {
    *out = nullptr;
    return S_OK;
  }
  bool ShouldHandle(IMessage*) override { return true; }
  int messages = 0;
  IMessageHandler* parent = nullptr;
};

}  // namespace framework_test
