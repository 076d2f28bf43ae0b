// The framework's side of a module's view class: the view-class helper (type 0x8000000F)
// makes one FrameworkViewClass aggregated in every view class object; it answers
// IHostViewClass, which the view bases tell when the class is connected and a view activated,
// and the class's command handler, which hands commands to the class's active view.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/framework/own_class_object.h"
#include "platform/com/com_object.h"
#include "sdk/zeb_view.h"

namespace zeb {

class FrameworkViewClass final
    : public platform::ComObject<FrameworkViewClass, IHostViewClass, IZEBCommandHandler> {
 public:
  explicit FrameworkViewClass(IUnknown* outer);
  FrameworkViewClass();
  ~FrameworkViewClass() override;

  // The view becomes the class's active view (not held: it is only reached again while a
  // framework document keeps it open).
  HRESULT OnViewActivated(IDocView2* view) override;
  HRESULT OnClassConnected() override;

  // The active view's command handler answers while the view is open; S_FALSE otherwise.
  HRESULT ExecuteCommand(uint32_t id) override;
  HRESULT UpdateCommandUI(uint32_t id, ICommandUI* ui) override;
  HRESULT HandleCommand(uint32_t id, uint32_t kind, void* object, uint64_t value) override;

  bool Connected() const { return connected_.load(); }
  uint32_t Activations() const { return activations_.load(); }

  // Find(): the helper inside a view class (asked for its IHostViewClass), or null.
  static FrameworkViewClass* Find(IUnknown* viewClass);

 private:
  ComPtr<IZEBCommandHandler> ActiveHandler() const;

  std::atomic<IDocView2*> active_{nullptr};
  std::atomic<bool> connected_{false};
  std::atomic<uint32_t> activations_{0};
};

class ViewClassHelperObject final : public OwnClassObject<IViewClassHelper> {
 public:
  ViewClassHelperObject()
      : OwnClassObject(FrameworkTypeId::kViewClassHelper, u"View Class Helper") {}
  // With an outer object only IID_IUnknown may be asked (COM's rule for aggregation):
  // CLASS_E_NOAGGREGATION otherwise. Without one, a stand-alone helper as iid.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
};

}  // namespace zeb
