// Helpers that make the host's command objects (menu items, menu roots, tool-bar buttons,
// separators) with the framework's command factory, filling the positions the module uses.
// The analysis document's class registers its commands with them.
//
//   ComPtr<IZEBCommand> item;
//   CreateMenuCommand(item, id, module, 2192, u"Neuvane|A&nalyze");
#pragma once

#include <cstdint>

#include "foundation/qmk_string.h"
#include "sdk/zeb_framework.h"

// Command flags the module passes.
inline constexpr uint32_t kCommandMenuItem = 2;
inline constexpr uint32_t kCommandToolBarButton = 10;
inline constexpr uint32_t kCommandToolBarDropDown = 520;

// CommandSecondaryId: an id given apart from the command id; both 0 makes the command's
// own id count.
struct CommandSecondaryId {
  uint16_t index = 0;
  uint16_t classNumber = 0;
};

// Every helper first lets go of what out held. On return out holds the new command with one
// reference, or null when there is no command factory or it made none.

// CreateCommand(): a command that has only a text (the module's separators); the text "-"
// goes to the factory as the second text.
void CreateCommand(ComPtr<IZEBCommand>& out, const QMK::String& text);

// CreateCommandEx(): a full command. The command is then bound to its id (the secondary id,
// else its own) and given the tool-bar key.
void CreateCommandEx(ComPtr<IZEBCommand>& out, uint32_t commandId, HINSTANCE module,
                     uint32_t resourceId, const QMK::String& menuPath,
                     CommandSecondaryId secondaryId, uint32_t flags, uint32_t iconId,
                     const QMK::String& toolBarKey, const QMK::String& toolBarName,
                     const QMK::String& furtherText);

// CreateMenuRootCommand(): the menu root: id 0, a plain menu item without icon or tool bar.
void CreateMenuRootCommand(ComPtr<IZEBCommand>& out, HINSTANCE module, uint32_t resourceId,
                           const QMK::String& menuPath);

// CreateMenuCommand(): a plain menu item without icon or tool bar.
void CreateMenuCommand(ComPtr<IZEBCommand>& out, uint32_t commandId, HINSTANCE module,
                       uint32_t resourceId, const QMK::String& menuPath);
