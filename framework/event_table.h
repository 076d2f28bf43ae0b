// Event tables: the static tables with which documents, document classes and views map
// command, notification and message ids to their member functions; the triggers that look
// entries up; and ZEBEventHandlerBase, the core that dispatches through a class's table.
//
//   const EventTableEntry MyDoc::kEventTable[] = {
//       EventTableHeader(),
//       MessageEntry<&MyDoc::OnAnalyzeMessage>(MsgIdClass<kMyFamily, 1>::GetId),
//       ExecuteEntry<&MyDoc::OnAnalyze>(MsgIdClass<kMyFamily, 13>::GetId),
//       UpdateEntry<&MyDoc::UpdateAnalyze>(MsgIdClass<kMyFamily, 13>::GetId),
//       EventTableEnd(),
//   };
//
// The tables are constant-initialised: the member functions are template arguments of each
// entry's invoker, and the ids are resolved from their getters on first use.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <tuple>
#include <type_traits>
#include <typeinfo>

#include "sdk/notification_payload.h"
#include "sdk/zeb_messages.h"

enum class EventEntryType : uint8_t {
  kEnd = 0,
  kHeader = 1,
  kCommandExecute = 2,
  kCommandUpdate = 3,
  kObserver = 4,
  kMessage = 5,
  kSubmenuBuild = 6,
  kSubmenuItem = 7,
};

// Header flag: the table's ids are not resolved yet.
inline constexpr uint8_t kEventTableUnresolved = 0x02;

// Kinds of command entries.
inline constexpr uint16_t kCommandSingleId = 0;
inline constexpr uint16_t kCommandIdRange = 1;  // id <= command < range end
// Kinds of message entries: the low 16 bits of the match mask.
inline constexpr uint16_t kMessageWholeId = 0xFFFF;
inline constexpr uint16_t kMessageClassOnly = 0;

// The getter of an id (MsgIdClass<...>::GetId, FixedMsgIdClass<...>::GetId).
using EventIdGetter = uint32_t& (*)(uint32_t& cell);

struct EventTableEntry;

// EventCall: what a dispatch hands an entry's invoker. type names the call: an invoker
// refuses every call that is not of its own entry's type, so no handler is ever called
// with arguments of another signature.
struct EventCall {
  EventEntryType type;
  uint32_t id = 0;
  ICommandUI* ui = nullptr;     // command update
  void* object = nullptr;       // submenu build and item
  uint64_t value = 0;           // submenu build and item
  IMessage* message = nullptr;  // message
  const void* data = nullptr;   // observer notification
  uint32_t dataSize = 0;        // observer notification
};

// EntryInvoker: calls the entry's handler on owner (the object of the table's class).
using EntryInvoker = HRESULT (*)(const EventTableEntry& entry, void* owner, const EventCall& call);
// EntryAdapter: turns a message value (a MsgValue, size 12) or notification data into the
// handler's arguments and calls it; refuses data that does not fit.
using EntryAdapter = HRESULT (*)(void* owner, const void* data, uint32_t size);

// EventIdCell: an id's getter, and the id once the table is resolved (0 before).
struct EventIdCell {
  EventIdGetter getter;
  mutable std::atomic<uint32_t> id;

  uint32_t Get() const { return id.load(std::memory_order_relaxed); }
};

// EventTableEntry: one entry of a class's static table.
struct EventTableEntry {
  EventEntryType type;
  // Header only: kEventTableUnresolved until the first lookup resolved every id.
  mutable std::atomic<uint8_t> flags;
  uint16_t kind;
  EventIdCell id;
  EventIdCell rangeEnd;  // command entries of kind kCommandIdRange
  uint64_t reserved;
  EntryInvoker invoker;
  EntryAdapter adapter;  // message and observer entries
  // The class whose member the entry calls; a lookup for another class passes it over.
  const std::type_info* ownerType;
};

// EventTrigger: what one lookup looks for.
class EventTrigger {
 public:
  virtual EventEntryType Type() const = 0;                       // 0
  virtual bool Matches(const EventTableEntry& entry) const = 0;  // 1

 protected:
  ~EventTrigger() = default;
};

class CommandTrigger final : public EventTrigger {
 public:
  CommandTrigger(uint32_t commandId, EventEntryType type) : commandId_(commandId), type_(type) {}
  EventEntryType Type() const override { return type_; }
  bool Matches(const EventTableEntry& entry) const override;

 private:
  uint32_t commandId_;
  EventEntryType type_;
};

class ObserverEventTrigger final : public EventTrigger {
 public:
  explicit ObserverEventTrigger(uint32_t notificationId) : notificationId_(notificationId) {}
  EventEntryType Type() const override { return EventEntryType::kObserver; }
  bool Matches(const EventTableEntry& entry) const override;

 private:
  uint32_t notificationId_;
};

class MsgEventTrigger final : public EventTrigger {
 public:
  MsgEventTrigger(uint32_t messageId, uint32_t messageFlags)
      : messageId_(messageId), messageFlags_(messageFlags) {}
  EventEntryType Type() const override { return EventEntryType::kMessage; }
  bool Matches(const EventTableEntry& entry) const override;
  uint32_t Flags() const { return messageFlags_; }

 private:
  uint32_t messageId_;
  uint32_t messageFlags_;
};

// TableEntryAction: what ForEachTableEntry hands every entry to.
class TableEntryAction {
 public:
  virtual void Apply(const EventTableEntry& entry) = 0;  // 0

 protected:
  ~TableEntryAction() = default;
};

// RegisterAction: subscribes an observer to the subject for every observer entry's id.
class RegisterAction final : public TableEntryAction {
 public:
  RegisterAction(ISubject* subject, IObserver* observer) : subject_(subject), observer_(observer) {}
  void Apply(const EventTableEntry& entry) override;

 private:
  ISubject* subject_;
  IObserver* observer_;
};

// ResolveEventTableIds(): asks every getter of the table for its id. The header's flag is
// cleared only when every id could be had; an id the framework cannot give yet (0) leaves the
// table to be resolved again on the next lookup.
void ResolveEventTableIds(const EventTableEntry* table);

// FindEventTableEntry(): the first entry, in table order, of the trigger's type that the
// trigger matches, or null; resolves the table first when needed. With ownerType, entries of
// another class are passed over. An id that is not resolved (0) never matches.
const EventTableEntry* FindEventTableEntry(const EventTableEntry* table,
                                           const EventTrigger& trigger,
                                           const std::type_info* ownerType = nullptr);

// ForEachEventTableEntry(): resolves the table when needed and hands every entry, the header
// included, to the action.
void ForEachEventTableEntry(const EventTableEntry* table, TableEntryAction& action);

// ZEBEventHandlerBase: the table-owning core of every object that receives commands,
// notifications and messages. A class with a table overrides FindTableEntry and
// ForEachTableEntry (FindOwnTableEntry does the first); a class whose base has a table of its
// own searches and enumerates its own first.
class ZEBEventHandlerBase {
 public:
  ZEBEventHandlerBase(const ZEBEventHandlerBase&) = delete;
  ZEBEventHandlerBase& operator=(const ZEBEventHandlerBase&) = delete;

  // The entry, with *owner set to the object whose members it calls; the base has none.
  virtual const EventTableEntry* FindTableEntry(const EventTrigger& trigger,
                                                void** owner);  // 0
  virtual void ForEachTableEntry(TableEntryAction& action);     // 1
  // The base dispatches to the table: 1 handled, 0 not.
  virtual HRESULT HandleMessage(IMessage* message);  // 2

  // S_OK when an execute entry ran, S_FALSE when there is none.
  HRESULT ExecuteCommand(uint32_t id);
  // S_OK when an update entry ran or an execute entry enabled the command, else S_FALSE.
  HRESULT UpdateCommandUI(uint32_t id, ICommandUI* ui);
  // Submenu requests (kinds 6 and 7): the handler's result, S_FALSE when there is none;
  // E_INVALIDARG for any other kind.
  HRESULT HandleCommand(uint32_t id, uint32_t kind, void* object, uint64_t value);
  // 1 when an entry handled the message (its handler answered S_OK), else 0.
  HRESULT DispatchToTable(IMessage* message);
  // Calls the observer entry of the id with the data; S_FALSE when there is none.
  HRESULT NotifyTable(uint32_t id, const void* data, uint32_t dataSize);

  // The flags of the message being dispatched.
  uint32_t messageFlags = 0;

 protected:
  ZEBEventHandlerBase() = default;
  virtual ~ZEBEventHandlerBase() = default;

  // FindOwnTableEntry(): the lookup in one class's table, owner set to self.
  template <class C>
  static const EventTableEntry* FindOwnTableEntry(const EventTableEntry* table,
                                                  const EventTrigger& trigger, C* self,
                                                  void** owner) {
    const EventTableEntry* entry = FindEventTableEntry(table, trigger, &typeid(C));
    if (entry && owner) *owner = static_cast<void*>(self);
    return entry;
  }

 private:
  // Calls the invoker, answering an exception from the handler as an HRESULT.
  static HRESULT Invoke(const EventTableEntry& entry, void* owner, const EventCall& call);
};

// PullMessage(): asks source for the current value of message's id and dispatches the answer
// to the handler's own table. True when the source gave no answer.
bool PullMessage(ZEBEventHandlerBase& handler, IMessageValueSource* source, IMessage* message);

// ---- building entries ----

namespace event_table_detail {

template <class M>
struct MemberTraits;

#define NEUVANE_MEMBER_TRAITS(QUALIFIERS)          \
  template <class R, class C, class... A>          \
  struct MemberTraits<R (C::*)(A...) QUALIFIERS> { \
    using Class = C;                               \
    using Result = R;                              \
    using Args = std::tuple<A...>;                 \
  };
NEUVANE_MEMBER_TRAITS()
NEUVANE_MEMBER_TRAITS(noexcept)
NEUVANE_MEMBER_TRAITS(const)
NEUVANE_MEMBER_TRAITS(const noexcept)
#undef NEUVANE_MEMBER_TRAITS

template <auto Member>
using MemberClass = typename MemberTraits<decltype(Member)>::Class;
template <auto Member>
using MemberArgs = typename MemberTraits<decltype(Member)>::Args;
template <auto Member>
using MemberResult = typename MemberTraits<decltype(Member)>::Result;

template <auto Member, class Owner>
constexpr void CheckOwner() {
  static_assert(std::is_base_of_v<MemberClass<Member>, Owner>,
                "the handler must be a member of the table's class or of one of its bases");
}

// The value a message entry's handler takes, converted from the value's declared type;
// false when the message has no value or the value does not fit the handler's type.
bool ReadMessageValue(const void* data, uint32_t size, int32_t& out);
bool ReadMessageValue(const void* data, uint32_t size, uint32_t& out);
bool ReadMessageValue(const void* data, uint32_t size, double& out);

template <class Owner, auto Member>
HRESULT InvokeExecute(const EventTableEntry&, void* owner, const EventCall& call) {
  if (call.type != EventEntryType::kCommandExecute || !owner) return E_UNEXPECTED;
  std::invoke(Member, *static_cast<Owner*>(owner));
  return S_OK;
}

template <class Owner, auto Member>
HRESULT InvokeUpdate(const EventTableEntry&, void* owner, const EventCall& call) {
  if (call.type != EventEntryType::kCommandUpdate || !owner) return E_UNEXPECTED;
  ICommandUI* ui = call.ui;
  std::invoke(Member, *static_cast<Owner*>(owner), ui);
  return S_OK;
}

template <class Owner, auto Member, EventEntryType Type, class Value>
HRESULT InvokeSubmenu(const EventTableEntry&, void* owner, const EventCall& call) {
  if (call.type != Type || !owner) return E_UNEXPECTED;
  if (call.value > std::numeric_limits<Value>::max()) return E_INVALIDARG;
  return std::invoke(Member, *static_cast<Owner*>(owner), call.object,
                     static_cast<Value>(call.value));
}

HRESULT InvokeMessage(const EventTableEntry& entry, void* owner, const EventCall& call);
HRESULT InvokeObserver(const EventTableEntry& entry, void* owner, const EventCall& call);

template <class Owner, auto Member>
HRESULT AdaptMessage(void* owner, const void* data, uint32_t size) {
  using Args = MemberArgs<Member>;
  if constexpr (std::tuple_size_v<Args> == 0) {
    return std::invoke(Member, *static_cast<Owner*>(owner));
  } else {
    std::tuple_element_t<0, Args> value{};
    // Not handled: the message goes on to whoever can take it.
    if (!ReadMessageValue(data, size, value)) return S_FALSE;
    return std::invoke(Member, *static_cast<Owner*>(owner), value);
  }
}

template <class Owner, auto Member, class... A>
HRESULT AdaptNotificationWith(void* owner, const void* data, uint32_t size, std::tuple<A...>*) {
  std::tuple<std::remove_cvref_t<A>...> values;
  const bool read = std::apply([&](auto&... v) { return UnpackPayload(data, size, v...); }, values);
  if (!read) return E_INVALIDARG;
  std::apply([&](auto&... v) { std::invoke(Member, *static_cast<Owner*>(owner), v...); }, values);
  return S_OK;
}

template <class Owner, auto Member>
HRESULT AdaptNotification(void* owner, const void* data, uint32_t size) {
  return AdaptNotificationWith<Owner, Member>(owner, data, size,
                                              static_cast<MemberArgs<Member>*>(nullptr));
}

template <class Tuple>
struct AllPayloadValues;
template <class... A>
struct AllPayloadValues<std::tuple<A...>>
    : std::bool_constant<(PayloadValue<std::remove_cvref_t<A>> && ...)> {};

constexpr EventTableEntry MakeEntry(EventEntryType type, uint16_t kind, EventIdGetter id,
                                    EventIdGetter rangeEnd, EntryInvoker invoker,
                                    EntryAdapter adapter, const std::type_info* ownerType) {
  return EventTableEntry{type, {0},     kind,    {id, {0}}, {rangeEnd, {0}},
                         0,    invoker, adapter, ownerType};
}

template <auto Member, class Owner>
constexpr EventTableEntry MakeExecuteEntry(uint16_t kind, EventIdGetter id, EventIdGetter end) {
  CheckOwner<Member, Owner>();
  static_assert(std::tuple_size_v<MemberArgs<Member>> == 0,
                "an execute handler takes no arguments");
  return MakeEntry(EventEntryType::kCommandExecute, kind, id, end, &InvokeExecute<Owner, Member>,
                   nullptr, &typeid(Owner));
}

template <auto Member, class Owner>
constexpr EventTableEntry MakeUpdateEntry(uint16_t kind, EventIdGetter id, EventIdGetter end) {
  CheckOwner<Member, Owner>();
  using Args = MemberArgs<Member>;
  static_assert(std::is_same_v<Args, std::tuple<ICommandUI*>> ||
                    std::is_same_v<Args, std::tuple<ICommandUI*&>>,
                "an update handler takes the command-state object");
  return MakeEntry(EventEntryType::kCommandUpdate, kind, id, end, &InvokeUpdate<Owner, Member>,
                   nullptr, &typeid(Owner));
}

}  // namespace event_table_detail

// EventTableHeader(), EventTableEnd(): the first and the last entry of every table.
constexpr EventTableEntry EventTableHeader() {
  return EventTableEntry{EventEntryType::kHeader,
                         {kEventTableUnresolved},
                         0,
                         {nullptr, {0}},
                         {nullptr, {0}},
                         0,
                         nullptr,
                         nullptr,
                         nullptr};
}
constexpr EventTableEntry EventTableEnd() {
  return EventTableEntry{
      EventEntryType::kEnd, {0}, 0, {nullptr, {0}}, {nullptr, {0}}, 0, nullptr, nullptr, nullptr};
}

// Command execute: a member without arguments; its result is ignored. Owner is the table's
// class, to be named when the member is inherited from a base.
template <auto Member, class Owner = event_table_detail::MemberClass<Member>>
constexpr EventTableEntry ExecuteEntry(EventIdGetter id) {
  return event_table_detail::MakeExecuteEntry<Member, Owner>(kCommandSingleId, id, nullptr);
}

// Command execute for the ids first <= id < end.
template <auto Member, class Owner = event_table_detail::MemberClass<Member>>
constexpr EventTableEntry ExecuteRangeEntry(EventIdGetter first, EventIdGetter end) {
  return event_table_detail::MakeExecuteEntry<Member, Owner>(kCommandIdRange, first, end);
}

// Command update: a member taking the command-state object (ICommandUI* or ICommandUI*&).
template <auto Member, class Owner = event_table_detail::MemberClass<Member>>
constexpr EventTableEntry UpdateEntry(EventIdGetter id) {
  return event_table_detail::MakeUpdateEntry<Member, Owner>(kCommandSingleId, id, nullptr);
}

// Command update for the ids first <= id < end.
template <auto Member, class Owner = event_table_detail::MemberClass<Member>>
constexpr EventTableEntry UpdateRangeEntry(EventIdGetter first, EventIdGetter end) {
  return event_table_detail::MakeUpdateEntry<Member, Owner>(kCommandIdRange, first, end);
}

// Observer notification: a member whose arguments are read, in order and packed, from the
// notification data (sdk/notification_payload.h); data too short for them is refused.
template <auto Member, class Owner = event_table_detail::MemberClass<Member>>
constexpr EventTableEntry ObserverEntry(EventIdGetter id) {
  event_table_detail::CheckOwner<Member, Owner>();
  static_assert(event_table_detail::AllPayloadValues<event_table_detail::MemberArgs<Member>>::value,
                "notification arguments are plain values");
  return event_table_detail::MakeEntry(
      EventEntryType::kObserver, 0, id, nullptr, &event_table_detail::InvokeObserver,
      &event_table_detail::AdaptNotification<Owner, Member>, &typeid(Owner));
}

// Message: a member answering an HRESULT (S_OK = handled) that takes nothing, or the value
// as int32_t, uint32_t or double. A message without a value, or with one that does not fit,
// is not handed to a member that takes one.
template <auto Member, class Owner = event_table_detail::MemberClass<Member>>
constexpr EventTableEntry MessageEntry(EventIdGetter id, uint16_t mask = kMessageWholeId) {
  event_table_detail::CheckOwner<Member, Owner>();
  using Args = event_table_detail::MemberArgs<Member>;
  static_assert(std::is_same_v<event_table_detail::MemberResult<Member>, HRESULT>,
                "a message handler answers an HRESULT");
  static_assert(std::is_same_v<Args, std::tuple<>> || std::is_same_v<Args, std::tuple<int32_t>> ||
                    std::is_same_v<Args, std::tuple<uint32_t>> ||
                    std::is_same_v<Args, std::tuple<double>>,
                "a message handler takes nothing, an int32_t, a uint32_t or a double");
  return event_table_detail::MakeEntry(
      EventEntryType::kMessage, mask, id, nullptr, &event_table_detail::InvokeMessage,
      &event_table_detail::AdaptMessage<Owner, Member>, &typeid(Owner));
}

// Submenu build: HRESULT member (void* host object, uint64_t host value).
template <auto Member, class Owner = event_table_detail::MemberClass<Member>>
constexpr EventTableEntry SubmenuBuildEntry(EventIdGetter id) {
  event_table_detail::CheckOwner<Member, Owner>();
  static_assert(
      std::is_same_v<event_table_detail::MemberArgs<Member>, std::tuple<void*, uint64_t>> &&
          std::is_same_v<event_table_detail::MemberResult<Member>, HRESULT>,
      "a submenu build handler is HRESULT (void*, uint64_t)");
  return event_table_detail::MakeEntry(
      EventEntryType::kSubmenuBuild, kCommandSingleId, id, nullptr,
      &event_table_detail::InvokeSubmenu<Owner, Member, EventEntryType::kSubmenuBuild, uint64_t>,
      nullptr, &typeid(Owner));
}

// Submenu item: HRESULT member (void* host object, uint32_t item index).
template <auto Member, class Owner = event_table_detail::MemberClass<Member>>
constexpr EventTableEntry SubmenuItemEntry(EventIdGetter id) {
  event_table_detail::CheckOwner<Member, Owner>();
  static_assert(
      std::is_same_v<event_table_detail::MemberArgs<Member>, std::tuple<void*, uint32_t>> &&
          std::is_same_v<event_table_detail::MemberResult<Member>, HRESULT>,
      "a submenu item handler is HRESULT (void*, uint32_t)");
  return event_table_detail::MakeEntry(
      EventEntryType::kSubmenuItem, kCommandSingleId, id, nullptr,
      &event_table_detail::InvokeSubmenu<Owner, Member, EventEntryType::kSubmenuItem, uint32_t>,
      nullptr, &typeid(Owner));
}
