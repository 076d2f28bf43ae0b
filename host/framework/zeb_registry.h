// What the framework library (libZeb.so) keeps, for the host and its tests: the framework's
// class object, the class objects and message classes that modules registered, the class
// numbers handed out, the messages routed, the commands, tool bars and menus made, the class
// message handlers, the subjects and their subscriptions; and the drop of every registration
// before modules are unloaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/zeb_framework.h"

// The library exports its entry point and this query API only.
#define ZEB_API __attribute__((visibility("default")))

namespace zeb {

// FrameworkClassObject(): the class object of CLSID_ZEBFrameWork, without a reference. It
// lives as long as the library; the host registers it before it loads modules.
ZEB_API IUnknown* FrameworkClassObject();

struct ClassObjectInfo {
  uint32_t typeId;
  std::optional<GUID> category;
  std::u16string name;
};

// RegisteredClassObjects(): every registered class object, in registration order.
ZEB_API std::vector<ClassObjectInfo> RegisteredClassObjects();

// FindClassObject(): the newest class object registered under a type id, or null.
ZEB_API ComPtr<IZEBClassObject> FindClassObject(uint32_t typeId);

// ClassObjectsOfCategory(): the class objects of a category, in registration order.
ZEB_API std::vector<ComPtr<IZEBClassObject>> ClassObjectsOfCategory(const GUID& category);

struct MessageClassInfo {
  uint32_t id;
  std::u16string name;
};

// RegisteredMessageClasses(): every registered message class, in registration order.
ZEB_API std::vector<MessageClassInfo> RegisteredMessageClasses();

// ClassNumberOf(): the class number given to a GUID, or 0 when none was asked for yet.
ZEB_API uint16_t ClassNumberOf(const GUID& guid);

// ObservationCount(): the (subject, observer) pairs the observer registry holds.
ZEB_API size_t ObservationCount();

// DropRegistrations(): releases every registered class object and message class, every
// handler tree, the framework document, the class message handlers (which let go of their
// command handlers and commands) and the unit-test objects, and forgets the observations, the
// routed messages and the commands made; returns the number of class objects and message
// classes released. The host calls it before it unloads the modules whose objects these are.
ZEB_API size_t DropRegistrations();

// ---- messages ----

struct MessageInfo {
  uint32_t id = 0;
  uint32_t flags = 0;
  uint64_t target = 0;  // {32-bit id, 32-bit kind}, id in the low half
  MsgValue value{MsgValueType::kNone, {}};
};

// MakeValue...(): message values of each type.
ZEB_API MsgValue MakeInt32Value(int32_t value);
ZEB_API MsgValue MakeDoubleValue(double value);
ZEB_API MsgValue MakeIdValue(uint32_t value);

// CreateMessage(): a new message from the framework's message creator (value null: none).
ZEB_API ComPtr<IMessage> CreateMessage(uint32_t id, uint32_t flags, uint64_t target,
                                       const MsgValue* value);
// ReadMessage(): what any message reports through its slots; nothing when it reports no id.
ZEB_API std::optional<MessageInfo> ReadMessage(IMessage* message);

// CreateValueSource(): a pull source answering query messages with the values it is given.
ZEB_API ComPtr<IMessageValueSource> CreateValueSource();
// SetSourceValue(): the value a source of CreateValueSource gives for an id; false for a
// source the framework did not make.
ZEB_API bool SetSourceValue(IMessageValueSource* source, uint32_t id, const MsgValue& value);
// SourceQueryCount(): the queries the source was asked.
ZEB_API size_t SourceQueryCount(IMessageValueSource* source);

// ---- routing ----

// AddHandlerTree(), RemoveHandlerTree(): roots of handler trees (documents, views) the
// router offers a message to after its origin, in the order added; each held.
ZEB_API void AddHandlerTree(IMessageHandler* root);
ZEB_API bool RemoveHandlerTree(IMessageHandler* root);
// SetFrameworkDocument(): the handler offered a message last, when nobody else took it
// (held; null for none).
ZEB_API void SetFrameworkDocument(IMessageHandler* document);

enum class RouteStop { kNobody, kOrigin, kHandlerTree, kFrameworkDocument };

struct RoutedMessage {
  MessageInfo message;
  bool hadOrigin = false;
  RouteStop handledBy = RouteStop::kNobody;
  HRESULT result = S_FALSE;  // what the router answered
};

// RoutedMessages(): every message routed, oldest first; ClearRoutedMessages() forgets them.
ZEB_API std::vector<RoutedMessage> RoutedMessages();
ZEB_API void ClearRoutedMessages();

// ---- message classes ----

// CreateMessageOfClass(): the message that the newest registered class of that name makes
// from the automation arguments; the class's answer, or E_INVALIDARG when no class has the
// name.
ZEB_API HRESULT CreateMessageOfClass(const std::u16string& name, DISPPARAMS* args,
                                     ComPtr<IMessage>& out);

struct ScriptWrite {
  std::u16string text;
  uint32_t flags;
};

struct RecordedScript {
  HRESULT result = E_FAIL;
  std::vector<ScriptWrite> writes;  // every text written, in order
  // The texts written, joined.
  ZEB_API std::u16string Text() const;
};

// The object expression recorded statements are addressed to unless told otherwise.
inline constexpr char16_t kDefaultScriptObject[] = u"Document";

// RecordMessageText(): the text form that the registered class of that name writes for a
// message recorded for target (null: none), in the host's script language.
ZEB_API RecordedScript RecordMessageText(const std::u16string& name, IScriptTarget* target,
                                         uint32_t flags,
                                         const std::u16string& object = kDefaultScriptObject);
// RecordDefaultMessageText(): the same through the class's default text.
ZEB_API RecordedScript RecordDefaultMessageText(
    const std::u16string& name, uint32_t flags,
    const std::u16string& object = kDefaultScriptObject);
// DescribeMessageClass(): the description lines of the class of that name.
ZEB_API std::vector<std::u16string> DescribeMessageClass(const std::u16string& name,
                                                        uint32_t flags);

// CreateViewTarget(): a view of the given view type id, as a target messages are recorded
// for.
ZEB_API ComPtr<IScriptTarget> CreateViewTarget(uint32_t viewTypeId);

// ---- commands ----

enum class CommandSlot { kSimple, kFull };  // command factory slot 7 or 8

// CommandInfo: one command the command factory made, with what was told to it afterwards.
struct CommandInfo {
  CommandSlot slot = CommandSlot::kSimple;
  uint32_t commandId = 0;  // as made
  uint32_t flags = 0;
  // Simple commands: the two texts and the key of position 7; numeric positions 4 to 13
  // (index = position).
  std::u16string text;
  std::u16string secondText;
  std::u16string key;
  uint32_t values[14] = {};
  // Full commands.
  HINSTANCE module = nullptr;
  uint32_t resourceId = 0;
  std::u16string menuPath;
  uint32_t iconId = 0;
  std::u16string toolBarName;
  std::u16string furtherText;
  // The three string-table entries from resourceId: menu text, short name, description.
  std::u16string menuText;
  std::u16string shortName;
  std::u16string description;
  // Told after making: the id (slot 4), the bound id and the tool-bar key.
  std::optional<uint32_t> id;
  std::optional<uint32_t> boundId;
  std::optional<std::u16string> toolBarKey;
};

// Commands(): every command made, in order.
ZEB_API std::vector<CommandInfo> Commands();

struct ClassHandlerInfo {
  GUID classGuid;
  bool hasCommandHandler;
  size_t commandCount;
  std::vector<uint32_t> commandIds;  // ids of the commands added, as told to them
};

// ClassMessageHandlers(): every class message handler made, in order.
ZEB_API std::vector<ClassHandlerInfo> ClassMessageHandlers();

struct CommandState {
  HRESULT result = E_FAIL;
  std::optional<std::u16string> text;
  std::optional<bool> enabled;
  std::optional<int32_t> check;
  std::optional<int32_t> checkMask;
};

// ExecuteCommand(): sends a command id to the command handler of the newest class handler
// holding a command of that id; E_INVALIDARG when none does.
ZEB_API HRESULT ExecuteCommand(uint32_t commandId);
// HandleCommand(): a drop-down command's request to that handler: kind 6 builds the menu
// (object: its HMENU), kind 7 chooses the item whose index is value. The handler's answer;
// E_INVALIDARG when no handler holds the command.
ZEB_API HRESULT HandleCommand(uint32_t commandId, uint32_t kind, void* object, uint64_t value);
// UpdateCommand(): asks that handler for the command's state through a command-state object.
ZEB_API CommandState UpdateCommand(uint32_t commandId);
// UpdateCommandState(): the same with a given command handler.
ZEB_API CommandState UpdateCommandState(IZEBCommandHandler* handler, uint32_t commandId);

// ---- subjects ----

// CreateSubject(): a new subject of notifications.
ZEB_API ComPtr<ISubject> CreateSubject();
// NotifySubject(): hands the data to every observer subscribed to the id at the subject;
// the number of observers notified.
ZEB_API size_t NotifySubject(ISubject* subject, uint32_t id, const std::vector<uint8_t>& data);
// NotifySubjectUntilRefused(): the same, stopping at the first observer that answers a
// failure (an observer that throws answers E_FAIL); that answer, else S_OK. What the refusing
// observer left as the thread's error object is left there for the caller.
ZEB_API HRESULT NotifySubjectUntilRefused(ISubject* subject, uint32_t id,
                                          const std::vector<uint8_t>& data);

struct SubscriptionInfo {
  IUnknown* subject;
  IObserver* observer;
  uint32_t id;
};

// Subscriptions(): every (subject, observer, id) subscription, in order.
ZEB_API std::vector<SubscriptionInfo> Subscriptions();

}  // namespace zeb
