/*
 * Wraps the factory's long creation calls, filling the positions a caller has no use for with 0 or
 * null. The two menu helpers pass through CreateCommandEx, which makes the command, settles its id
 * and then hands over the tool-bar key. Exceptions end inside the helpers and nothing is returned,
 * so a caller learns of failure by finding out null.
 */
#include "framework/command_helpers.h"

#include "framework/framework_access.h"

void CreateCommand(ComPtr<IZEBCommand>& out, const QMK::String& text) {
  out.Reset();
  ICommandFactory* factory = CommandFactory();
  if (!factory) return;
  const bool separator = text == u"-";
  try {
    factory->CreateCommand(0, separator ? nullptr : text.Rep(), separator ? text.Rep() : nullptr, 0,
                           0, 0, nullptr, 0, 0, kCommandMenuItem, 0, 0, 0, out.Out());
  } catch (...) {
    // The factory may have filled out before the throw; clearing it keeps a half-made command from
    // the caller.
    out.Reset();
  }
}

void CreateCommandEx(ComPtr<IZEBCommand>& out, uint32_t commandId, HINSTANCE module,
                     uint32_t resourceId, const QMK::String& menuPath,
                     CommandSecondaryId secondaryId, uint32_t flags, uint32_t iconId,
                     const QMK::String& toolBarKey, const QMK::String& toolBarName,
                     const QMK::String& furtherText) {
  out.Reset();
  ICommandFactory* factory = CommandFactory();
  if (!factory) return;
  try {
    factory->CreateCommandEx(commandId, module, resourceId, menuPath.Rep(), iconId,
                             toolBarName.Rep(), furtherText.Rep(), flags, 0, 0, out.Out());
    // The factory's result code is not looked at; a null out is the sign of failure.
    if (!out) return;

    uint32_t classNumber = secondaryId.classNumber;
    uint32_t index = secondaryId.index;
    // A secondary id with either half set wins; with both 0 and no id to read from the command, id
    // 0 is set below.
    if (classNumber == 0 && index == 0) {
      uint32_t ownId = 0;
      if (out->GetId(&ownId) == S_OK && ownId != 0) {
        classNumber = ownId >> 16;
        index = ownId & 0xFFFF;
      }
    }
    // Class number 2 and index 5 give 0x00020005; an own id split above comes back together
    // unchanged.
    const uint32_t id = classNumber << 16 | index;
    out->SetId(id);
    // Both interfaces are asked for and let go again here.
    if (ComPtr<IZEBCommandBinding> binding = out.As<IZEBCommandBinding>()) binding->BindId(0, id);
    if (ComPtr<IZEBCommandToolBarKey> key = out.As<IZEBCommandToolBarKey>())
      key->SetToolBarKey(toolBarKey.Rep());
  } catch (...) {
    // The command stays made; only its follow-up calls were cut short.
  }
}

void CreateMenuRootCommand(ComPtr<IZEBCommand>& out, HINSTANCE module, uint32_t resourceId,
                           const QMK::String& menuPath) {
  CreateCommandEx(out, 0, module, resourceId, menuPath, {}, kCommandMenuItem, 0, QMK::String(),
                  QMK::String(), QMK::String());
}

void CreateMenuCommand(ComPtr<IZEBCommand>& out, uint32_t commandId, HINSTANCE module,
                       uint32_t resourceId, const QMK::String& menuPath) {
  CreateCommandEx(out, commandId, module, resourceId, menuPath, {}, kCommandMenuItem, 0,
                  QMK::String(), QMK::String(), QMK::String());
}
