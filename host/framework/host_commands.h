// The framework's command side: the command factory and the command objects it makes (every
// one recorded with its ids, texts, flags, menu path and icon), the class message handlers
// that keep a class's commands and its command handler, and the command-state objects that
// update handlers fill. framework_object.cpp serves the factories; zeb_registry.cpp lists.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "host/framework/own_class_object.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/com_object.h"

namespace zeb {

class HostCommand final : public platform::ComObject<HostCommand, IZEBCommand, IZEBCommandBinding,
                                                     IZEBCommandToolBarKey> {
 public:
  HostCommand(uint64_t serial, uint32_t commandId);
  ~HostCommand() override;

  HRESULT SetId(uint32_t id) override;
  HRESULT GetId(uint32_t* out) override;
  HRESULT BindId(uint32_t reserved, uint32_t id) override;
  HRESULT SetToolBarKey(IQMKString* key) override;

  // The id the host sends when the command is chosen: the one told, else the one made with.
  uint32_t CommandId() const;

  // Find(): the framework's command behind an interface, or null.
  static HostCommand* Find(IZEBCommand* command);

 private:
  const uint64_t serial_;
  const uint32_t madeId_;
  std::atomic<uint32_t> id_{0};
  std::atomic<bool> idTold_{false};
};

class CommandFactoryObject final : public OwnClassObject<ICommandFactory> {
 public:
  CommandFactoryObject() : OwnClassObject(FrameworkTypeId::kCommandFactory, u"Command Factory") {}
  HRESULT CreateCommand(uint32_t commandId, IQMKString* text, IQMKString* secondText,
                        uint32_t value4, uint32_t value5, uint32_t value6, IQMKString* key,
                        uint32_t value8, uint32_t value9, uint32_t flags, uint32_t value11,
                        uint32_t value12, uint32_t value13, IZEBCommand** out) override;
  HRESULT CreateCommandEx(uint32_t commandId, HINSTANCE module, uint32_t resourceId,
                          IQMKString* menuPath, uint32_t iconId, IQMKString* toolBarName,
                          IQMKString* furtherText, uint32_t flags, uint32_t zero9, uint32_t zero10,
                          IZEBCommand** out) override;
};

class CommandUIObject final : public platform::ComObject<CommandUIObject, ICommandUI> {
 public:
  HRESULT SetText(IQMKString* text) override;
  HRESULT Enable(VARIANT_BOOL enable) override;
  HRESULT SetCheck(int32_t state, int32_t mask) override;

  CommandState State() const;

 private:
  mutable std::mutex mutex_;
  CommandState state_;
};

class HostClassMessageHandler final
    : public platform::ComObject<HostClassMessageHandler, IClassMessageHandler> {
 public:
  HostClassMessageHandler(const GUID& classGuid, IZEBCommandHandler* commandHandler,
                          IUnknown* classObject);

  HRESULT AddCommand(IZEBCommand* command) override;

  ClassHandlerInfo Info() const;
  // The command handler when the handler holds a command of that id.
  ComPtr<IZEBCommandHandler> HandlerOf(uint32_t commandId) const;
  // Close(): lets go of the command handler, the class object and the commands.
  void Close();

 private:
  const GUID classGuid_;
  mutable std::mutex mutex_;
  ComPtr<IZEBCommandHandler> commandHandler_;
  ComPtr<IUnknown> classObject_;
  std::vector<ComPtr<IZEBCommand>> commands_;
};

class ClassHandlerFactoryObject final : public OwnClassObject<IClassMessageHandlerFactory> {
 public:
  ClassHandlerFactoryObject()
      : OwnClassObject(FrameworkTypeId::kClassMessageHandlerFactory,
                       u"Class Message Handler Factory") {}
  HRESULT CreateClassMessageHandler(const GUID* classGuid, IZEBCommandHandler* handler,
                                    IUnknown* classObject, IClassMessageHandler** out) override;
};

// CommandRegistry: what the command side keeps for listing.
class CommandRegistry {
 public:
  static CommandRegistry& Instance();

  // Record(): keeps a made command's record; its serial.
  uint64_t Record(CommandInfo info);
  // Update(): changes the record of a serial, if it is still kept.
  template <class Change>
  void Update(uint64_t serial, Change change) {
    std::lock_guard lock(mutex_);
    for (Entry& entry : commands_)
      if (entry.serial == serial) change(entry.info);
  }
  void KeepClassHandler(HostClassMessageHandler* handler);

  std::vector<CommandInfo> Commands();
  std::vector<ClassHandlerInfo> ClassHandlers();
  ComPtr<IZEBCommandHandler> HandlerOf(uint32_t commandId);
  // Drop(): closes and lets go of the class handlers and forgets the commands.
  void Drop();

 private:
  struct Entry {
    uint64_t serial;
    CommandInfo info;
  };

  std::mutex mutex_;
  uint64_t nextSerial_ = 1;
  std::vector<Entry> commands_;
  std::vector<ComPtr<HostClassMessageHandler>> classHandlers_;
};

}  // namespace zeb
