// The framework's command objects: menu items, tool-bar buttons, tool bars and separators
// that the command factory makes, and the class message handler that keeps a class's
// commands and hands the chosen ones to the class's command handler.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "sdk/qmk_string_interface.h"

// IZEBCommand: one command object.
struct IZEBCommand : IUnknown {
  static constexpr IID kIid = MakeGuid("{723ECF69-40A0-423C-8384-CA3680E346E6}");
  using Base = IUnknown;
  // The command id the host sends to the command handler when the command is chosen.
  virtual HRESULT SetId(uint32_t id) = 0;  // 4
  // The id the command was made with (0 for none).
  virtual HRESULT GetId(uint32_t* out) = 0;  // 8
};

// IZEBCommandBinding: binds a made command to the id its handlers answer to.
struct IZEBCommandBinding : IUnknown {
  static constexpr IID kIid = MakeGuid("{5F2C4030-33A3-49D6-AC57-2548895C5F7F}");
  using Base = IUnknown;
  virtual HRESULT BindId(uint32_t reserved, uint32_t id) = 0;  // 4
};

// IZEBCommandToolBarKey: the key under which a tool-bar command is found.
struct IZEBCommandToolBarKey : IUnknown {
  static constexpr IID kIid = MakeGuid("{2F2D19E9-687A-4664-BAC6-92610BD87F45}");
  using Base = IUnknown;
  // The key's text (the command copies it; empty for none).
  virtual HRESULT SetToolBarKey(IQMKString* key) = 0;  // 3
};

// IClassMessageHandler: the framework's handler of one document or view class.
struct IClassMessageHandler : IUnknown {
  static constexpr IID kIid = MakeGuid("{42714FA0-DFE3-4A92-A6C8-F736D8340BE0}");
  using Base = IUnknown;
  // Keeps one reference to a command of the class; the command's id is routed to the
  // class's command handler.
  virtual HRESULT AddCommand(IZEBCommand* command) = 0;  // 3
};
