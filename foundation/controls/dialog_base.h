// QMK::DialogBase: the base of the module's modal dialogs (detection settings, unit edit and
// selection, channel calculation); it loads the dialog template in the user-interface
// language, the application's or else the host's.
#pragma once

#include "platform/owl/dialog.h"

namespace QMK {

class DialogBase : public TDialog {
 public:
  // The template templateId of module (null: this module), in the language of the parent's
  // application; without a parent or application, the host's user-interface language; without
  // a host application, language neutral (the system's choice).
  DialogBase(TWindow* parent, TResId templateId, TModule* module);
  ~DialogBase() override;
};

// DialogLanguage(): the language DialogBase loads its template in for that parent.
LANGID DialogLanguage(const TWindow* parent);

}  // namespace QMK
