/*
 * Turns a module's create calls into command objects, each paired with a record in one
 * process-wide registry, and keeps the class message handlers through which a command id is traced
 * to its command handler. A factory call fills a CommandInfo, the registry gives it a serial, and
 * the new HostCommand carries that serial so that its setters can change the record later. A
 * second shared set holds the live HostCommand objects, by which an interface pointer is
 * recognised as the framework's own. Registry lookups copy the handler list under the lock and
 * question the handlers after releasing it.
 */
#include "host/framework/host_commands.h"

#include <new>
#include <set>

#include "host/strings/host_string.h"
#include "platform/win32/resources.h"

namespace zeb {

namespace {

using Kymora::TextOf;

// A string-table entry of the module, empty when there is none.
std::u16string ModuleString(HINSTANCE module, uint32_t id) {
  const char16_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text instead of
  // copying it, and returns the length. That text need not end in a null, so the string is built
  // from the length.
  const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return std::u16string();
  return std::u16string(text, static_cast<size_t>(length));
}

std::mutex commandsMutex;
// Takes no lock itself: callers hold commandsMutex for as long as they use the set.
std::set<const IZEBCommand*>& LiveCommands() {
  static std::set<const IZEBCommand*> commands;
  return commands;
}

IZEBCommand* MakeCommand(CommandInfo info) {
  // The id is read before info is moved away, and the record is made first because the command
  // needs its serial at construction.
  const uint32_t commandId = info.commandId;
  const uint64_t serial = CommandRegistry::Instance().Record(std::move(info));
  return HostCommand::Create(serial, commandId);
}

}  // namespace

// ---- HostCommand ----

HostCommand::HostCommand(uint64_t serial, uint32_t commandId)
    : serial_(serial), madeId_(commandId) {
  std::lock_guard lock(commandsMutex);
  LiveCommands().insert(this);
}

// Taking the address out here keeps Find from matching a destroyed command, or a foreign object
// later placed at the same address.
HostCommand::~HostCommand() {
  std::lock_guard lock(commandsMutex);
  LiveCommands().erase(this);
}

// Membership is tested before the downcast, so a module's own IZEBCommand implementation gives
// null rather than a bad cast. The result carries no added reference; the caller must keep the
// command alive while using it.
HostCommand* HostCommand::Find(IZEBCommand* command) {
  std::lock_guard lock(commandsMutex);
  if (!command || !LiveCommands().count(command)) return nullptr;
  return static_cast<HostCommand*>(command);
}

HRESULT HostCommand::SetId(uint32_t id) {
  // The id is stored before the flag, so a thread that sees the flag set in CommandId also sees
  // the new id.
  id_.store(id);
  idTold_.store(true);
  CommandRegistry::Instance().Update(serial_, [id](CommandInfo& info) { info.id = id; });
  return S_OK;
}

// Answers the id the command was made with even after SetId: made with 100 and told 7, GetId still
// gives 100 while CommandId gives 7.
HRESULT HostCommand::GetId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = madeId_;
  return S_OK;
}

// The bound id goes into the record alone; CommandId, and so the handler lookup, does not change.
HRESULT HostCommand::BindId(uint32_t /*reserved*/, uint32_t id) {
  CommandRegistry::Instance().Update(serial_, [id](CommandInfo& info) { info.boundId = id; });
  return S_OK;
}

HRESULT HostCommand::SetToolBarKey(IQMKString* key) {
  try {
    std::u16string text = TextOf(key);
    CommandRegistry::Instance().Update(serial_,
                                       [&text](CommandInfo& info) { info.toolBarKey = text; });
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// The separate flag lets 0 be a told id: after SetId(0) this gives 0, not the id made with.
uint32_t HostCommand::CommandId() const { return idTold_.load() ? id_.load() : madeId_; }

// ---- CommandFactoryObject ----

HRESULT CommandFactoryObject::CreateCommand(uint32_t commandId, IQMKString* text,
                                            IQMKString* secondText, uint32_t value4,
                                            uint32_t value5, uint32_t value6, IQMKString* key,
                                            uint32_t value8, uint32_t value9, uint32_t flags,
                                            uint32_t value11, uint32_t value12, uint32_t value13,
                                            IZEBCommand** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    CommandInfo info;
    info.slot = CommandSlot::kSimple;
    info.commandId = commandId;
    info.flags = flags;
    info.text = TextOf(text);
    info.secondText = TextOf(secondText);
    info.key = TextOf(key);
    // The index is the argument's position counted from 1, so value8 lands in values[8]. Positions
    // 7 and 10 are key and flags, which have fields of their own.
    info.values[4] = value4;
    info.values[5] = value5;
    info.values[6] = value6;
    info.values[8] = value8;
    info.values[9] = value9;
    info.values[11] = value11;
    info.values[12] = value12;
    info.values[13] = value13;
    *out = MakeCommand(std::move(info));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CommandFactoryObject::CreateCommandEx(uint32_t commandId, HINSTANCE module,
                                              uint32_t resourceId, IQMKString* menuPath,
                                              uint32_t iconId, IQMKString* toolBarName,
                                              IQMKString* furtherText, uint32_t flags,
                                              uint32_t /*zero9*/, uint32_t /*zero10*/,
                                              IZEBCommand** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    CommandInfo info;
    info.slot = CommandSlot::kFull;
    info.commandId = commandId;
    info.flags = flags;
    info.module = module;
    info.resourceId = resourceId;
    info.menuPath = TextOf(menuPath);
    info.iconId = iconId;
    info.toolBarName = TextOf(toolBarName);
    info.furtherText = TextOf(furtherText);
    // The three texts lie at consecutive ids: a resourceId of 200 reads 200, 201 and 202. An id of
    // 0 means no texts, and a missing entry leaves its field empty.
    if (resourceId != 0) {
      info.menuText = ModuleString(module, resourceId);
      info.shortName = ModuleString(module, resourceId + 1);
      info.description = ModuleString(module, resourceId + 2);
    }
    *out = MakeCommand(std::move(info));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// ---- CommandUIObject ----

HRESULT CommandUIObject::SetText(IQMKString* text) {
  try {
    // Converted before the lock is taken, so running out of memory leaves the earlier text in
    // place.
    std::u16string value = TextOf(text);
    std::lock_guard lock(mutex_);
    state_.text = std::move(value);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CommandUIObject::Enable(VARIANT_BOOL enable) {
  std::lock_guard lock(mutex_);
  // Every nonzero value enables, not just VARIANT_TRUE.
  state_.enabled = enable != VARIANT_FALSE;
  return S_OK;
}

HRESULT CommandUIObject::SetCheck(int32_t state, int32_t mask) {
  // State and mask change under one lock, so State() cannot return a new check with an old mask.
  std::lock_guard lock(mutex_);
  state_.check = state;
  state_.checkMask = mask;
  return S_OK;
}

CommandState CommandUIObject::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// ---- HostClassMessageHandler ----

HostClassMessageHandler::HostClassMessageHandler(const GUID& classGuid,
                                                 IZEBCommandHandler* commandHandler,
                                                 IUnknown* classObject)
    : classGuid_(classGuid), commandHandler_(commandHandler), classObject_(classObject) {}

HRESULT HostClassMessageHandler::AddCommand(IZEBCommand* command) {
  if (!command) return E_POINTER;
  try {
    std::lock_guard lock(mutex_);
    // A command added twice is kept and counted twice.
    commands_.emplace_back(command);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

ClassHandlerInfo HostClassMessageHandler::Info() const {
  std::lock_guard lock(mutex_);
  // The count covers every command held, but the ids cover just those Find recognises: two
  // framework commands and one foreign give a count of 3 and two ids. Find takes commandsMutex
  // while mutex_ is held, so code holding commandsMutex must not ask for mutex_.
  ClassHandlerInfo info{classGuid_, static_cast<bool>(commandHandler_), commands_.size(), {}};
  for (const ComPtr<IZEBCommand>& command : commands_)
    if (HostCommand* own = HostCommand::Find(command.Get()))
      info.commandIds.push_back(own->CommandId());
  return info;
}

ComPtr<IZEBCommandHandler> HostClassMessageHandler::HandlerOf(uint32_t commandId) const {
  std::lock_guard lock(mutex_);
  if (!commandHandler_) return nullptr;
  for (const ComPtr<IZEBCommand>& command : commands_) {
    HostCommand* own = HostCommand::Find(command.Get());
    // Compares with the current id, so once SetId has run the command is no longer found under its
    // old one. The returned ComPtr keeps the command handler alive even if Close follows.
    if (own && own->CommandId() == commandId) return commandHandler_;
  }
  return nullptr;
}

// The handler object stays usable afterwards: HandlerOf gives null, Info counts no commands, and a
// second Close finds nothing to release.
void HostClassMessageHandler::Close() {
  ComPtr<IZEBCommandHandler> handler;
  ComPtr<IUnknown> classObject;
  std::vector<ComPtr<IZEBCommand>> commands;
  {
    std::lock_guard lock(mutex_);
    handler.Swap(commandHandler_);
    classObject.Swap(classObject_);
    commands.swap(commands_);
  }
  // Released outside the lock: a last release may call back.
}

HRESULT ClassHandlerFactoryObject::CreateClassMessageHandler(const GUID* classGuid,
                                                             IZEBCommandHandler* handler,
                                                             IUnknown* classObject,
                                                             IClassMessageHandler** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!classGuid) return E_INVALIDARG;
  try {
    IClassMessageHandler* made = HostClassMessageHandler::Create(*classGuid, handler, classObject);
    // The registry gets the handler before the caller does, so a handler handed out is already
    // known to lookups.
    CommandRegistry::Instance().KeepClassHandler(static_cast<HostClassMessageHandler*>(made));
    *out = made;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// ---- CommandRegistry ----

CommandRegistry& CommandRegistry::Instance() {
  static CommandRegistry registry;
  return registry;
}

uint64_t CommandRegistry::Record(CommandInfo info) {
  std::lock_guard lock(mutex_);
  // Serials are not reused, and Drop does not reset the counter, so a command that outlives Drop
  // cannot change a newer command's record.
  const uint64_t serial = nextSerial_++;
  commands_.push_back(Entry{serial, std::move(info)});
  return serial;
}

void CommandRegistry::KeepClassHandler(HostClassMessageHandler* handler) {
  std::lock_guard lock(mutex_);
  classHandlers_.emplace_back(handler);
}

std::vector<CommandInfo> CommandRegistry::Commands() {
  std::lock_guard lock(mutex_);
  std::vector<CommandInfo> result;
  result.reserve(commands_.size());
  for (const Entry& entry : commands_) result.push_back(entry.info);
  return result;
}

std::vector<ClassHandlerInfo> CommandRegistry::ClassHandlers() {
  std::vector<ComPtr<HostClassMessageHandler>> handlers;
  {
    std::lock_guard lock(mutex_);
    // The copied ComPtrs keep the handlers alive if Drop runs meanwhile, and Info takes each
    // handler's lock without the registry's being held.
    handlers = classHandlers_;
  }
  std::vector<ClassHandlerInfo> result;
  for (const auto& handler : handlers) result.push_back(handler->Info());
  return result;
}

ComPtr<IZEBCommandHandler> CommandRegistry::HandlerOf(uint32_t commandId) {
  std::vector<ComPtr<HostClassMessageHandler>> handlers;
  {
    std::lock_guard lock(mutex_);
    handlers = classHandlers_;
  }
  // Searched newest first: when two class handlers hold the same id, the one created later wins.
  // One without a command handler answers null and is passed over.
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
    if (ComPtr<IZEBCommandHandler> found = (*it)->HandlerOf(commandId)) return found;
  return nullptr;
}

void CommandRegistry::Drop() {
  std::vector<ComPtr<HostClassMessageHandler>> handlers;
  {
    std::lock_guard lock(mutex_);
    handlers.swap(classHandlers_);
    commands_.clear();
  }
  // Closed after the lock is released, because module code run by a last release may call back
  // into the registry, whose mutex is not recursive. Commands still alive afterwards find no
  // record, and their updates do nothing.
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)->Close();
}

}  // namespace zeb
