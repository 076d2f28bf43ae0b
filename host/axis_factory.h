// The host's axis factory: the class object the module's graphs find by the axis type id and
// ask for axes and for the axis controls of graph windows. The kymora program
// registers it at start-up.
#pragma once

#include <cstdint>

#include "platform/com/com_object.h"
#include "sdk/axis.h"

namespace Kymora {

// AxisFactoryTypeId(): the class number of kAxisFactoryClassFamily, shifted, and index 9,
// from the framework's message-id service; 0 without one.
uint32_t AxisFactoryTypeId(IMsgIdService* ids);

class AxisFactoryClass : public platform::ComObject<AxisFactoryClass, IAxisFactory> {
 public:
  static ComPtr<AxisFactoryClass> Make(uint32_t typeId);

  HRESULT GetTypeId(uint32_t* out) override;
  HRESULT GetCategory(const GUID** out) override;
  HRESULT GetName(BSTR* out) override;
  HRESULT IsCategory(const GUID* category) override;
  // CreateAxisControl(): a new HostAxisControl (axis_control.h): a child window of parent
  // over a plain axis of the style.
  HRESULT CreateAxisControl(HWND parent, int32_t a, int32_t b, int32_t style, int32_t id,
                            IAxis** out) override;
  // CreateAxis(): a new HostAxis (axis.h) of the style.
  HRESULT CreateAxis(int32_t reserved, int32_t creationArgument, int32_t style,
                     IAxis** out) override;

 private:
  friend class platform::ComObject<AxisFactoryClass, IAxisFactory>;
  explicit AxisFactoryClass(uint32_t typeId) : typeId_(typeId) {}

  uint32_t typeId_;
};

// The factory's name, as class-object listings show it.
inline constexpr char16_t kAxisFactoryName[] = u"Axis factory";

// RegisterAxisFactory(): a factory registered with the framework's object factory under its
// type id.
HRESULT RegisterAxisFactory(IZEBObjectFactory* factory, IMsgIdService* ids);

}  // namespace Kymora
