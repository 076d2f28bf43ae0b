/*
 * Looks up commands, notifications and messages in static event tables and calls the handler of
 * the matching entry. A trigger object carries the incoming id and decides whether an entry fits;
 * FindTableEntry supplies the entry and its owner, and Invoke runs it with an EventCall holding
 * the arguments. Ids are obtained at run time through getters, so a table is resolved on first use
 * and again on later uses until each id is known. Message values are decoded by their declared
 * type before they reach a handler as numbers.
 */
#include "framework/event_table.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "framework/com_object_root.h"
#include "platform/com/unknown.h"

namespace {

bool IsCommandType(EventEntryType type) {
  return type == EventEntryType::kCommandExecute || type == EventEntryType::kCommandUpdate ||
         type == EventEntryType::kSubmenuBuild || type == EventEntryType::kSubmenuItem;
}

// Writes the getter's id into the cell; false when the getter gave none.
bool ResolveCell(const EventIdCell& cell) {
  // An id of 0 means not known yet; the matching code refuses such entries, so an unresolved entry
  // can't catch an event by accident.
  if (!cell.getter) return false;
  uint32_t scratch = 0;
  const uint32_t id = cell.getter(scratch);
  cell.id.store(id, std::memory_order_relaxed);
  return id != 0;
}

bool NeedsResolving(const EventTableEntry* table) {
  // The acquire pairs with the release in ResolveEventTableIds: a thread that sees the flag
  // cleared also sees the ids stored before it, though those stores are relaxed.
  return (table->flags.load(std::memory_order_acquire) & kEventTableUnresolved) != 0;
}

// A message value as a 64-bit integer or a double, by its declared type.
struct DecodedValue {
  bool isDouble;
  int64_t integer;
  double real;
};

bool DecodeMessageValue(const void* data, uint32_t size, DecodedValue& out) {
  if (!data || size < sizeof(MsgValue)) return false;
  MsgValue value;
  // Copied out because the bytes arrive as an untyped pointer with no promise of alignment for
  // MsgValue.
  std::memcpy(&value, data, sizeof value);
  switch (value.valueType) {
    case MsgValueType::kInt32:
    case MsgValueType::kInt32Alt: {
      int32_t v;
      std::memcpy(&v, value.value, sizeof v);
      out = {false, v, 0.0};
      return true;
    }
    // Read as unsigned, so 0xFFFFFFFF becomes 4294967295 and not -1; a later conversion to int32_t
    // then fails instead of changing the value.
    case MsgValueType::kId: {
      uint32_t v;
      std::memcpy(&v, value.value, sizeof v);
      out = {false, v, 0.0};
      return true;
    }
    case MsgValueType::kDouble: {
      double v;
      std::memcpy(&v, value.value, sizeof v);
      out = {true, 0, v};
      return true;
    }
    default:
      // No value, or a type nobody declared.
      return false;
  }
}

template <class T>
bool ConvertDecoded(const DecodedValue& value, T& out) {
  if (value.isDouble) {
    // Only a whole number in range becomes an integer: nothing is cut off silently.
    if (!std::isfinite(value.real) || std::trunc(value.real) != value.real) return false;
    // Both limits of a 32-bit type are exact as doubles, so the test is exact: for uint32_t
    // 4294967295.0 passes and 4294967296.0 is refused.
    if (value.real < static_cast<double>(std::numeric_limits<T>::min()) ||
        value.real > static_cast<double>(std::numeric_limits<T>::max()))
      return false;
    out = static_cast<T>(value.real);
    return true;
  }
  // Catches sign and size mismatches between the 32-bit types: -1 is refused for uint32_t,
  // 3000000000 for int32_t.
  if (value.integer < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
      value.integer > static_cast<int64_t>(std::numeric_limits<T>::max()))
    return false;
  out = static_cast<T>(value.integer);
  return true;
}

}  // namespace

bool CommandTrigger::Matches(const EventTableEntry& entry) const {
  const uint32_t id = entry.id.Get();
  if (id == 0) return false;
  switch (entry.kind) {
    case kCommandSingleId:
      return id == commandId_;
    case kCommandIdRange: {
      // The range is half open: with id 100 and rangeEnd 110, command 109 matches and 110 does
      // not. An unresolved end of 0 matches nothing.
      const uint32_t end = entry.rangeEnd.Get();
      return id <= commandId_ && commandId_ < end;
    }
    default:
      return false;
  }
}

bool ObserverEventTrigger::Matches(const EventTableEntry& entry) const {
  const uint32_t id = entry.id.Get();
  return id != 0 && id == notificationId_;
}

bool MsgEventTrigger::Matches(const EventTableEntry& entry) const {
  const uint32_t id = entry.id.Get();
  if (id == 0) return false;
  // The upper 16 bits must always agree, while the entry's kind picks which low bits count. With
  // kind 0x00FF the mask is 0xFFFF00FF, so an entry for 0x00120034 also takes 0x00125634; with
  // kind 0 the upper half alone decides.
  const uint32_t mask = 0xFFFF0000u | entry.kind;
  return (messageId_ & mask) == (id & mask);
}

void RegisterAction::Apply(const EventTableEntry& entry) {
  // The walk hands over entries of other types too, the table's header included, so the type is
  // checked here.
  if (entry.type != EventEntryType::kObserver || !subject_ || !observer_) return;
  const uint32_t id = entry.id.Get();
  if (id != 0) subject_->Subscribe(observer_, id, 0);
}

void ResolveEventTableIds(const EventTableEntry* table) {
  if (!table) return;
  bool complete = true;
  for (const EventTableEntry* entry = table + 1; entry->type != EventEntryType::kEnd; ++entry) {
    if (IsCommandType(entry->type)) {
      // The &= does not short-circuit, so one missing id doesn't keep the remaining cells from
      // being resolved in this pass.
      complete &= ResolveCell(entry->id);
      if (entry->kind == kCommandIdRange) complete &= ResolveCell(entry->rangeEnd);
    } else if (entry->type == EventEntryType::kObserver ||
               entry->type == EventEntryType::kMessage) {
      complete &= ResolveCell(entry->id);
    }
  }
  // With an id still missing the flag stays set and the next lookup tries the whole table again.
  // Threads may do this at the same time, which is why the cells and flags are atomic.
  if (complete)
    table->flags.fetch_and(static_cast<uint8_t>(~kEventTableUnresolved), std::memory_order_release);
}

const EventTableEntry* FindEventTableEntry(const EventTableEntry* table,
                                           const EventTrigger& trigger,
                                           const std::type_info* ownerType) {
  if (!table) return nullptr;
  if (NeedsResolving(table)) ResolveEventTableIds(table);
  const EventEntryType type = trigger.Type();
  // Entry 0 is the header that carries the flags, so the search starts at 1. The first match wins,
  // so the order of entries matters where a range and a single id overlap.
  for (const EventTableEntry* entry = table + 1; entry->type != EventEntryType::kEnd; ++entry) {
    if (entry->type != type) continue;
    // With an owner type given, an entry that names no owner is skipped as well.
    if (ownerType && (!entry->ownerType || *entry->ownerType != *ownerType)) continue;
    if (trigger.Matches(*entry)) return entry;
  }
  return nullptr;
}

void ForEachEventTableEntry(const EventTableEntry* table, TableEntryAction& action) {
  if (!table) return;
  if (NeedsResolving(table)) ResolveEventTableIds(table);
  for (const EventTableEntry* entry = table; entry->type != EventEntryType::kEnd; ++entry)
    action.Apply(*entry);
}

// The default for a handler without a table: nothing is found and the owner is null. Classes with
// a table override this together with ForEachTableEntry.
const EventTableEntry* ZEBEventHandlerBase::FindTableEntry(const EventTrigger&, void** owner) {
  if (owner) *owner = nullptr;
  return nullptr;
}

void ZEBEventHandlerBase::ForEachTableEntry(TableEntryAction&) {}

HRESULT ZEBEventHandlerBase::HandleMessage(IMessage* message) { return DispatchToTable(message); }

HRESULT ZEBEventHandlerBase::Invoke(const EventTableEntry& entry, void* owner,
                                    const EventCall& call) {
  if (!entry.invoker) return E_UNEXPECTED;
  try {
    return entry.invoker(entry, owner, call);
  } catch (...) {
    // Handlers are reached through COM methods, which must not let exceptions out, so a throw
    // becomes a failure code.
    return QMK::HResultFromException();
  }
}

HRESULT ZEBEventHandlerBase::ExecuteCommand(uint32_t id) {
  void* owner = nullptr;
  const EventTableEntry* entry =
      FindTableEntry(CommandTrigger(id, EventEntryType::kCommandExecute), &owner);
  if (!entry) return S_FALSE;
  EventCall call{EventEntryType::kCommandExecute};
  call.id = id;
  // The handler's result is dropped: S_OK says that an entry took the command, not that it
  // succeeded. S_FALSE above lets a caller try elsewhere.
  Invoke(*entry, owner, call);
  return S_OK;
}

HRESULT ZEBEventHandlerBase::UpdateCommandUI(uint32_t id, ICommandUI* ui) {
  void* owner = nullptr;
  if (const EventTableEntry* entry =
          FindTableEntry(CommandTrigger(id, EventEntryType::kCommandUpdate), &owner)) {
    EventCall call{EventEntryType::kCommandUpdate};
    call.id = id;
    call.ui = ui;
    Invoke(*entry, owner, call);
    return S_OK;
  }
  if (FindTableEntry(CommandTrigger(id, EventEntryType::kCommandExecute), &owner)) {
    // A command that can be executed is enabled unless an update entry says otherwise.
    if (ui) ui->Enable(VARIANT_TRUE);
    return S_OK;
  }
  return S_FALSE;
}

HRESULT ZEBEventHandlerBase::HandleCommand(uint32_t id, uint32_t kind, void* object,
                                           uint64_t value) {
  // Only the submenu kinds come with this call's arguments; execute and update entries have
  // other signatures and are reached through their own calls.
  if (kind != static_cast<uint32_t>(EventEntryType::kSubmenuBuild) &&
      kind != static_cast<uint32_t>(EventEntryType::kSubmenuItem))
    return E_INVALIDARG;
  const auto type = static_cast<EventEntryType>(kind);
  void* owner = nullptr;
  const EventTableEntry* entry = FindTableEntry(CommandTrigger(id, type), &owner);
  if (!entry) return S_FALSE;
  EventCall call{type};
  call.id = id;
  call.object = object;
  call.value = value;
  return Invoke(*entry, owner, call);
}

HRESULT ZEBEventHandlerBase::DispatchToTable(IMessage* message) {
  // The result is 1 for handled and 0 for not handled, not a usual success code. A handler that
  // returns anything but S_OK, or throws, leaves the message unhandled, so it can be offered to
  // others.
  if (!message) return 0;
  uint32_t id = 0;
  uint32_t flags = 0;
  if (FAILED(message->GetId(&id))) return 0;
  if (FAILED(message->GetFlags(&flags))) flags = 0;
  // Stored in the member before the handler runs, so it holds the flags of the message dispatched
  // last; a nested dispatch overwrites it.
  messageFlags = flags;
  void* owner = nullptr;
  const EventTableEntry* entry = FindTableEntry(MsgEventTrigger(id, flags), &owner);
  if (!entry) return 0;
  EventCall call{EventEntryType::kMessage};
  call.id = id;
  call.message = message;
  return Invoke(*entry, owner, call) == S_OK ? 1 : 0;
}

HRESULT ZEBEventHandlerBase::NotifyTable(uint32_t id, const void* data, uint32_t dataSize) {
  void* owner = nullptr;
  const EventTableEntry* entry = FindTableEntry(ObserverEventTrigger(id), &owner);
  if (!entry) return S_FALSE;
  EventCall call{EventEntryType::kObserver};
  call.id = id;
  call.data = data;
  call.dataSize = dataSize;
  // Unlike ExecuteCommand, this passes on the handler's own result, so the caller can tell a
  // refusal from S_FALSE for no entry.
  return Invoke(*entry, owner, call);
}

bool PullMessage(ZEBEventHandlerBase& handler, IMessageValueSource* source, IMessage* message) {
  // True means the source gave no answer; false means it did, even if the answer was no IMessage
  // or no entry handled it.
  if (!source || !message) return true;
  IUnknown* answer = nullptr;
  try {
    source->AnswerMessage(message, &answer);
  } catch (...) {
    answer = nullptr;
  }
  if (!answer) return true;
  // Adopt takes over the reference that came with the answer, so it is released on return without
  // a further AddRef.
  ComPtr<IUnknown> held = ComPtr<IUnknown>::Adopt(answer);
  ComPtr<IMessage> answered = held.As<IMessage>();
  if (answered) handler.DispatchToTable(answered.Get());
  return false;
}

namespace event_table_detail {

bool ReadMessageValue(const void* data, uint32_t size, int32_t& out) {
  DecodedValue value;
  return DecodeMessageValue(data, size, value) && ConvertDecoded(value, out);
}

bool ReadMessageValue(const void* data, uint32_t size, uint32_t& out) {
  DecodedValue value;
  return DecodeMessageValue(data, size, value) && ConvertDecoded(value, out);
}

bool ReadMessageValue(const void* data, uint32_t size, double& out) {
  DecodedValue value;
  if (!DecodeMessageValue(data, size, value)) return false;
  // Decoded integers come from 32-bit values, which a double holds exactly.
  out = value.isDouble ? value.real : static_cast<double>(value.integer);
  return true;
}

HRESULT InvokeMessage(const EventTableEntry& entry, void* owner, const EventCall& call) {
  if (call.type != EventEntryType::kMessage || !call.message || !entry.adapter || !owner)
    return E_UNEXPECTED;
  const MsgValue* value = nullptr;
  if (FAILED(call.message->GetValue(&value))) value = nullptr;
  // A message without a value still reaches its adapter, as null with size 0; the adapter decides
  // whether that is enough.
  return entry.adapter(owner, value, value ? static_cast<uint32_t>(sizeof(MsgValue)) : 0);
}

HRESULT InvokeObserver(const EventTableEntry& entry, void* owner, const EventCall& call) {
  if (call.type != EventEntryType::kObserver || !entry.adapter || !owner) return E_UNEXPECTED;
  return entry.adapter(owner, call.data, call.dataSize);
}

}  // namespace event_table_detail
