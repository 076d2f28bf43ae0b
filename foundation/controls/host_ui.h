// What the controls ask of the host application: its user-interface language (dialog
// templates are loaded in it) and whether it is visible (popups stay hidden while it is not).
// The framework client answers both from the host's application object; it sits above the
// foundation, so the module installs the answers when it loads.
#pragma once

#include "platform/win32/resources.h"

struct HostUiQueries {
  // Fills *language with the host's user-interface language; false when there is no host
  // application object (*language is left alone).
  bool (*uiLanguage)(LANGID* language) = nullptr;
  // Whether the host application shows itself.
  bool (*applicationVisible)() = nullptr;
};

// SetHostUiQueries(): the answers from now on; an empty member answers as when there is no
// host application.
void SetHostUiQueries(const HostUiQueries& queries);

// QueryHostUiLanguage(): asks the host for its language into *language; false (and *language
// unchanged) without a host application.
bool QueryHostUiLanguage(LANGID* language);

// IsHostApplicationVisible(): the host's answer; true without a host application.
bool IsHostApplicationVisible();
