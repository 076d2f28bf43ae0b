/*
 * Looks up the host's progress class through the framework's object factory and lets it create the
 * indicator. A missing factory, type id, class or indicator all end in a null pointer, not an
 * exception.
 */
#include "analysis/progress_indicator.h"

#include "framework/framework_access.h"
#include "framework/msg_id.h"

namespace Neuvane {

uint32_t ProgressClassTypeId() {
  return MsgIdClass<kProgressClassFamily, kProgressClassIndex>::Id();
}

ComPtr<IProgressIndicator> OpenProgressIndicator(const QMK::String& title,
                                                 const QMK::String& text,
                                                 const QMK::String& secondText) {
  ComPtr<IProgressIndicator> indicator;
  IZEBObjectFactory* factory = FrameworkFactory();
  const uint32_t typeId = ProgressClassTypeId();
  if (!factory || typeId == 0) return indicator;
  ComPtr<IProgressClass> progressClass;
  factory->GetClassObject(typeId, IProgressClass::kIid, progressClass.OutVoid());
  if (progressClass) {
    // On failure the pointer is cleared whatever the call left in it, so callers need to test only
    // for null.
    if (FAILED(progressClass->CreateIndicator(1, title.Rep(), text.Rep(), secondText.Rep(), 1,
                                              indicator.Out())))
      indicator.Reset();
  }
  return indicator;
}

}  // namespace Neuvane
