// The module's AxisFactory against the real framework library and the host's axis factory.
#include "graph/axis_factory.h"

#include <gtest/gtest.h>

#include "graph/graph2d_drawer.h"
#include "host/axis.h"
#include "host/axis_factory.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "tests/foundation/child_process.h"

namespace {

HRESULT RegisterHostsAxisFactory() {
  ComPtr<IZEBObjectFactory> factory;
  ComPtr<IMsgIdService> ids;
  zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
  zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  return Kymora::RegisterAxisFactory(factory.Get(), ids.Get());
}

Kymora::HostAxis* HostAxisOf(const ComPtr<IAxis>& axis) {
  return static_cast<Kymora::HostAxis*>(axis.Get());
}

// In a child process: the factory is fetched once per process.
TEST(AxisFactory, FindsTheHostsFactoryThroughTheFramework) {
  EXPECT_IN_CHILD_PROCESS({
    kymora::ModuleLoader host;  // registers the framework's class object, as the host does
    ASSERT_TRUE(host.FrameworkRegistered());
    // Nothing registered yet: null, and asked again on the next call.
    EXPECT_EQ(MGraph1::AxisFactory(), nullptr);
    ASSERT_EQ(RegisterHostsAxisFactory(), S_OK);
    IAxisFactory* factory = MGraph1::AxisFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(MGraph1::AxisFactory(), factory);

    const uint32_t typeId = MGraph1::AxisFactoryTypeId();
    EXPECT_EQ(typeId & 0xFFFF, kAxisFactoryClassIndex);
    EXPECT_EQ(typeId >> 16, zeb::ClassNumberOf(kProgressClassFamily));
    uint32_t reported = 0;
    EXPECT_EQ(factory->GetTypeId(&reported), S_OK);
    EXPECT_EQ(reported, typeId);
    // An axis control needs a parent window.
    ComPtr<IAxis> control;
    EXPECT_EQ(
        factory->CreateAxisControl(nullptr, 0, -1, kDomainAxisControlStyle, 100, control.Out()),
        E_INVALIDARG);
    EXPECT_FALSE(control);

    // A free-standing drawer gets working axes: seconds shown as milliseconds.
    MGraph1::Graph2DDrawer drawer;
    ASSERT_TRUE(drawer.domainAxis);
    ASSERT_TRUE(drawer.rangeAxis);
    EXPECT_EQ(HostAxisOf(drawer.domainAxis)->CreationArgument(), kFreeStandingAxis);
    EXPECT_EQ(HostAxisOf(drawer.domainAxis)->Style(), kDomainAxisStyle);
    EXPECT_EQ(HostAxisOf(drawer.rangeAxis)->Style(), kRangeAxisStyle);
    drawer.SetDomainUnitScale(1000);
    drawer.SetDomainUnits(u"ms");
    drawer.SetDomain(-1, 3);
    drawer.SetRange(-2, 2);
    drawer.Layout(TRect(0, 0, 460, 360), false);
    // The plot is {60, 0, 460, 300}: -1 ms at its left edge, 3 ms at its right one.
    const AxisTransform& x = *drawer.DomainPixelTransform();
    EXPECT_EQ(MGraph1::AxisPixel(x, -0.001, 60), 60);
    EXPECT_NEAR((0.003 + x.offset) * x.scale + 60, 460.0, 1e-6);
    const AxisTransform& y = *drawer.RangePixelTransform();
    EXPECT_EQ(MGraph1::AxisPixel(y, 2.0, 0), 0);
    EXPECT_NEAR((-2.0 + y.offset) * y.scale, 300.0, 1e-6);
    EXPECT_EQ(HostAxisOf(drawer.domainAxis)->UnitsText(), u"ms");

    ComPtr<IAxisTicks> ticks = drawer.domainAxis.As<IAxisTicks>();
    ASSERT_TRUE(ticks);
    int32_t count = 0;
    EXPECT_EQ(ticks->GetTickCount(&count), S_OK);
    EXPECT_GT(count, 1);
    // Margins measured on the screen, then the drag snapshot is an independent copy.
    drawer.UpdateAxisMargins(nullptr, kAxisMarginScreen, kAxisMarginScreen, false);
    EXPECT_GT(drawer.GetLeftMargin(), 0);
    EXPECT_GT(drawer.GetBottomMargin(), 0);
    drawer.BeginDomainDrag();
    ASSERT_NE(drawer.GetDomainDragSnapshot(), nullptr);
    EXPECT_NE(drawer.GetDomainDragSnapshot(), drawer.domainAxis.Get());
    drawer.EndDomainDrag();

    // A graph window's drawer asks with creation argument 0.
    MGraph1::Graph2DDrawer inWindow(nullptr);
    ASSERT_TRUE(inWindow.domainAxis);
    EXPECT_EQ(HostAxisOf(inWindow.domainAxis)->CreationArgument(), kWindowAxis);
    host.Shutdown();
  });
}

}  // namespace
