// The framework's messages: the message object (id, flags, target, value and the sender
// sending it), the message creator and query-message factory that make them, and the pull
// sources that answer query messages with current values. framework_object.cpp serves them.
#pragma once

#include <atomic>
#include <map>
#include <mutex>

#include "host/framework/own_class_object.h"
#include "platform/com/com_object.h"

namespace zeb {

class HostMessage final : public platform::ComObject<HostMessage, IMessage> {
 public:
  // value null: no value.
  HostMessage(uint32_t id, uint32_t flags, uint64_t target, const MsgValue* value);

  // A new message with one reference.
  static IMessage* Make(uint32_t id, uint32_t flags, uint64_t target, const MsgValue* value) {
    return Create(id, flags, target, value);
  }

  HRESULT GetTarget(uint64_t* out) override;
  HRESULT SetValue(const MsgValue* value) override;
  HRESULT GetId(uint32_t* out) override;
  HRESULT GetFlags(uint32_t* out) override;
  HRESULT GetValue(const MsgValue** out) override;
  HRESULT SetSender(const void* sender) override;
  HRESULT IsSender(const void* sender, VARIANT_BOOL* out) override;

 private:
  const uint32_t id_;
  const uint32_t flags_;
  const uint64_t target_;
  MsgValue value_;
  std::atomic<const void*> sender_{nullptr};
};

class MessageCreatorObject final : public OwnClassObject<IMessageCreator> {
 public:
  MessageCreatorObject() : OwnClassObject(FrameworkTypeId::kMessageCreator, u"Message Creator") {}
  HRESULT CreateMessage(uint32_t id, uint32_t flags, uint64_t target, uint32_t reserved,
                        const void* value, IMessage** out) override;
};

class QueryMessageFactoryObject final : public OwnClassObject<IQueryMessageFactory> {
 public:
  QueryMessageFactoryObject()
      : OwnClassObject(FrameworkTypeId::kQueryMessageFactory, u"Query Message Factory") {}
  // An empty message (no value, no target) asking for the current value of id.
  HRESULT CreateQueryMessage(uint32_t id, uint32_t flags, IMessage** out) override;
};

// HostValueSource: answers a query with a new message of the query's id, flags and target
// carrying the value it holds for the id.
class HostValueSource final : public platform::ComObject<HostValueSource, IMessageValueSource> {
 public:
  HostValueSource();
  ~HostValueSource() override;

  HRESULT AnswerMessage(IMessage* query, IUnknown** answer) override;

  void SetValue(uint32_t id, const MsgValue& value);
  size_t QueryCount() const { return queries_.load(); }

  // Find(): the framework's source behind an interface, or null.
  static HostValueSource* Find(IMessageValueSource* source);

 private:
  std::mutex mutex_;
  std::map<uint32_t, MsgValue> values_;
  std::atomic<size_t> queries_{0};
};

}  // namespace zeb
