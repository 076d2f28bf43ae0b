/*
 * Lets the host query and drive the framework through free functions that mostly forward to two
 * singletons, Framework for registrations, routing and subscriptions and CommandRegistry for
 * commands. Calls into message classes, command handlers and observers are wrapped so that an
 * exception becomes a failure result or is dropped. Message text and command state are gathered by
 * handing the module a temporary host object and copying out what it collected. The exported entry
 * point at the end gives out the same framework object that the host registers.
 */
#include "host/framework/zeb_registry.h"

#include <cstring>

#include "host/framework/framework_object.h"
#include "host/framework/host_commands.h"
#include "host/framework/host_message.h"
#include "host/framework/host_subject.h"
#include "host/framework/script_recorder.h"

namespace zeb {

IUnknown* FrameworkClassObject() {
  // The cast picks the IUnknown of one particular base. No reference is added, so a caller that
  // keeps the pointer must not release it without an AddRef of its own.
  return static_cast<IZEBObjectFactory*>(&Framework::Instance());
}

std::vector<ClassObjectInfo> RegisteredClassObjects() {
  return Framework::Instance().ClassObjects();
}

ComPtr<IZEBClassObject> FindClassObject(uint32_t typeId) {
  return Framework::Instance().FindClassObject(typeId);
}

std::vector<ComPtr<IZEBClassObject>> ClassObjectsOfCategory(const GUID& category) {
  return Framework::Instance().ClassObjectsOfCategory(category);
}

std::vector<MessageClassInfo> RegisteredMessageClasses() {
  return Framework::Instance().MessageClasses();
}

uint16_t ClassNumberOf(const GUID& guid) { return Framework::Instance().ClassNumberOf(guid); }

size_t ObservationCount() { return Framework::Instance().ObservationCount(); }

size_t DropRegistrations() { return Framework::Instance().DropRegistrations(); }

// ---- messages ----

namespace {

template <class T>
MsgValue MakeValue(uint32_t type, T value) {
  // The value bytes start as zero, so a type shorter than the field leaves the rest zero: an int32
  // of 1 fills four bytes and the others stay 0. T must fit in the field.
  MsgValue result{type, {}};
  std::memcpy(result.value, &value, sizeof value);
  return result;
}

// The classes' slots take messages and strings across the module boundary: no exception
// from them or from our own copies may reach the caller of a query.
template <class Body>
void Guard(Body body) {
  // The exception is dropped without a trace, so a body reports through captured variables.
  // Callers preset these to a failure such as E_FAIL, which then stands if the body throws before
  // assigning.
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

MsgValue MakeInt32Value(int32_t value) { return MakeValue(MsgValueType::kInt32, value); }
MsgValue MakeDoubleValue(double value) { return MakeValue(MsgValueType::kDouble, value); }
MsgValue MakeIdValue(uint32_t value) { return MakeValue(MsgValueType::kId, value); }

ComPtr<IMessage> CreateMessage(uint32_t id, uint32_t flags, uint64_t target,
                               const MsgValue* value) {
  ComPtr<IMessageCreator> creator;
  Framework::Instance().GetClassObject(FrameworkTypeId::kMessageCreator, IMessageCreator::kIid,
                                       creator.OutVoid());
  ComPtr<IMessage> message;
  // The creator's answer is not passed on; a caller learns of a failure, or of a missing creator,
  // from a null message.
  if (creator) creator->CreateMessage(id, flags, target, 0, value, message.Out());
  return message;
}

std::optional<MessageInfo> ReadMessage(IMessage* message) {
  if (!message) return std::nullopt;
  MessageInfo info;
  if (FAILED(message->GetId(&info.id))) return std::nullopt;
  // Only the id is required. A getter may have written something before it failed, so flags and
  // target are put back to 0.
  if (FAILED(message->GetFlags(&info.flags))) info.flags = 0;
  if (FAILED(message->GetTarget(&info.target))) info.target = 0;
  const MsgValue* value = nullptr;
  // Copied out because the pointer belongs to the message, while the returned info may outlive it.
  // Without a value, info keeps its kNone default.
  if (SUCCEEDED(message->GetValue(&value)) && value)
    std::memcpy(&info.value, value, sizeof info.value);
  return info;
}

ComPtr<IMessageValueSource> CreateValueSource() {
  return ComPtr<IMessageValueSource>::Adopt(HostValueSource::Create());
}

bool SetSourceValue(IMessageValueSource* source, uint32_t id, const MsgValue& value) {
  // Find() yields null for a source that is not a HostValueSource, so such a source is left
  // untouched.
  HostValueSource* own = HostValueSource::Find(source);
  if (!own) return false;
  own->SetValue(id, value);
  return true;
}

size_t SourceQueryCount(IMessageValueSource* source) {
  HostValueSource* own = HostValueSource::Find(source);
  return own ? own->QueryCount() : 0;
}

// ---- routing ----

void AddHandlerTree(IMessageHandler* root) { Framework::Instance().AddHandlerTree(root); }
bool RemoveHandlerTree(IMessageHandler* root) {
  return Framework::Instance().RemoveHandlerTree(root);
}
void SetFrameworkDocument(IMessageHandler* document) {
  Framework::Instance().SetFrameworkDocument(document);
}
std::vector<RoutedMessage> RoutedMessages() { return Framework::Instance().RoutedMessages(); }
void ClearRoutedMessages() { Framework::Instance().ClearRoutedMessages(); }

// ---- message classes ----

HRESULT CreateMessageOfClass(const std::u16string& name, DISPPARAMS* args, ComPtr<IMessage>& out) {
  // Cleared first, so that a caller's earlier message is not mistaken for the result when no class
  // has the name.
  out.Reset();
  ComPtr<IMsgIdMessageClassObject> messageClass = Framework::Instance().FindMessageClass(name);
  if (!messageClass) return E_INVALIDARG;
  HRESULT hr = E_FAIL;
  Guard([&] { hr = messageClass->CreateMessage(0, args, out.Out()); });
  return hr;
}

std::u16string RecordedScript::Text() const {
  std::u16string text;
  for (const ScriptWrite& write : writes) text += write.text;
  return text;
}

namespace {

// Shared path of the two recording functions: finds the class by name, lets write run it against a
// fresh writer, then copies the writer's texts. An unknown name gives E_INVALIDARG and no writes.
template <class Write>
RecordedScript Record(const std::u16string& name, const std::u16string& object, Write write) {
  RecordedScript script;
  ComPtr<IMsgIdMessageClassObject> messageClass = Framework::Instance().FindMessageClass(name);
  if (!messageClass) {
    script.result = E_INVALIDARG;
    return script;
  }
  Guard([&] {
    ComPtr<HostScriptWriter> writer = ComPtr<HostScriptWriter>::Adopt(
        static_cast<HostScriptWriter*>(HostScriptWriter::Create(object)));
    script.result = write(messageClass.Get(), writer.Get());
    // Copied whatever result says, so texts written before a failure code are kept. After an
    // exception this line is not reached: result stays E_FAIL and writes stays empty.
    script.writes = writer->Writes();
  });
  return script;
}

}  // namespace

RecordedScript RecordMessageText(const std::u16string& name, IScriptTarget* target,
                                 uint32_t flags, const std::u16string& object) {
  return Record(name, object, [&](IMsgIdMessageClassObject* messageClass,
                                  IMessageScriptWriter* writer) {
    return messageClass->WriteText(0, target, writer, flags);
  });
}

RecordedScript RecordDefaultMessageText(const std::u16string& name, uint32_t flags,
                                        const std::u16string& object) {
  return Record(name, object, [&](IMsgIdMessageClassObject* messageClass,
                                  IMessageScriptWriter* writer) {
    return messageClass->WriteDefaultText(0, writer, flags);
  });
}

std::vector<std::u16string> DescribeMessageClass(const std::u16string& name, uint32_t flags) {
  std::vector<std::u16string> lines;
  ComPtr<IMsgIdMessageClassObject> messageClass = Framework::Instance().FindMessageClass(name);
  if (!messageClass) return lines;
  Guard([&] {
    ComPtr<HostDescriptionSink> sink = ComPtr<HostDescriptionSink>::Adopt(
        static_cast<HostDescriptionSink*>(HostDescriptionSink::Create()));
    // The answer is ignored: lines delivered before a failure code are still returned, while an
    // exception gives an empty list.
    messageClass->WriteDescription(0, sink.Get(), flags);
    lines = sink->Lines();
  });
  return lines;
}

ComPtr<IScriptTarget> CreateViewTarget(uint32_t viewTypeId) {
  return ComPtr<IScriptTarget>::Adopt(HostViewTarget::Create(viewTypeId));
}

// ---- commands ----

std::vector<CommandInfo> Commands() { return CommandRegistry::Instance().Commands(); }

std::vector<ClassHandlerInfo> ClassMessageHandlers() {
  return CommandRegistry::Instance().ClassHandlers();
}

HRESULT ExecuteCommand(uint32_t commandId) {
  // The local reference keeps the handler alive through the call, even if the command makes the
  // registry let go of it.
  ComPtr<IZEBCommandHandler> handler = CommandRegistry::Instance().HandlerOf(commandId);
  if (!handler) return E_INVALIDARG;
  HRESULT hr = E_FAIL;
  Guard([&] { hr = handler->ExecuteCommand(commandId); });
  return hr;
}

HRESULT HandleCommand(uint32_t commandId, uint32_t kind, void* object, uint64_t value) {
  ComPtr<IZEBCommandHandler> handler = CommandRegistry::Instance().HandlerOf(commandId);
  if (!handler) return E_INVALIDARG;
  HRESULT hr = E_FAIL;
  Guard([&] { hr = handler->HandleCommand(commandId, kind, object, value); });
  return hr;
}

CommandState UpdateCommand(uint32_t commandId) {
  ComPtr<IZEBCommandHandler> handler = CommandRegistry::Instance().HandlerOf(commandId);
  if (!handler) return CommandState{E_INVALIDARG, {}, {}, {}, {}};
  return UpdateCommandState(handler.Get(), commandId);
}

CommandState UpdateCommandState(IZEBCommandHandler* handler, uint32_t commandId) {
  CommandState state;
  if (!handler) {
    state.result = E_POINTER;
    return state;
  }
  Guard([&] {
    ComPtr<CommandUIObject> ui = ComPtr<CommandUIObject>::Adopt(
        static_cast<CommandUIObject*>(CommandUIObject::Create()));
    const HRESULT hr = handler->UpdateCommandUI(commandId, ui.Get());
    state = ui->State();
    // Set after the copy, because assigning the object's state replaces the whole of state, result
    // included. If the handler throws, neither assignment happens and result remains E_FAIL.
    state.result = hr;
  });
  return state;
}

// ---- subjects ----

ComPtr<ISubject> CreateSubject() { return ComPtr<ISubject>::Adopt(HostSubject::Create()); }

size_t NotifySubject(ISubject* subject, uint32_t id, const std::vector<uint8_t>& data) {
  if (!subject) return 0;
  // Keeps the subject alive until the loop ends, even if an observer releases the last other
  // reference.
  ComPtr<ISubject> held(subject);
  // Subscriptions are looked up by this pointer value, so both notify functions must derive the
  // key by the same cast.
  IUnknown* key = static_cast<IUnknown*>(subject);
  size_t notified = 0;
  for (const ComPtr<IObserver>& observer : Framework::Instance().SubscribersOf(key, id)) {
    // One observer's handler may have let another go meanwhile.
    if (!Framework::Instance().IsSubscribed(key, observer.Get(), id)) continue;
    Guard([&] {
      observer->Notify(subject, id, static_cast<uint32_t>(data.size()),
                       data.empty() ? nullptr : data.data());
    });
    // Counts observers called, not observers that succeeded. With three subscribers the result is
    // 3 even if the second throws, but 2 if the first one unsubscribes the second.
    ++notified;
  }
  return notified;
}

HRESULT NotifySubjectUntilRefused(ISubject* subject, uint32_t id,
                                  const std::vector<uint8_t>& data) {
  if (!subject) return E_POINTER;
  ComPtr<ISubject> held(subject);
  IUnknown* key = static_cast<IUnknown*>(subject);
  for (const ComPtr<IObserver>& observer : Framework::Instance().SubscribersOf(key, id)) {
    // Skips an observer that an earlier one unsubscribed during this same pass; it can no longer
    // refuse.
    if (!Framework::Instance().IsSubscribed(key, observer.Get(), id)) continue;
    HRESULT hr = E_FAIL;
    try {
      hr = observer->Notify(subject, id, static_cast<uint32_t>(data.size()),
                            data.empty() ? nullptr : data.data());
    } catch (...) {
      // Unlike in NotifySubject(), an exception counts as a refusal and ends the pass.
      hr = E_FAIL;
    }
    // Only failure codes stop the pass. If three observers would answer S_FALSE, E_FAIL and S_OK,
    // the second's E_FAIL is returned and the third is not called.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

std::vector<SubscriptionInfo> Subscriptions() { return Framework::Instance().Subscriptions(); }

}  // namespace zeb

// The library's class-object entry point, through which a module that finds no framework
// registered loads this one.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,
                                                                            REFIID iid,
                                                                            void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_ZEBFrameWork) return CLASS_E_CLASSNOTAVAILABLE;
  // FrameworkClassObject() adds no reference, so the caller's comes from this QueryInterface,
  // which also answers for an unsupported iid.
  return zeb::FrameworkClassObject()->QueryInterface(iid, out);
}
