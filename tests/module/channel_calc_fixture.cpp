/*
 * Puts a counting message-id service in the framework's place before the first test runs, and
 * builds the objects the module tests share. The service and the calculation class are made on
 * first use and kept for the process, so their counts and list nodes carry over from test to test.
 * SettingsBytes writes a stream that SettingsFrom feeds to the settings class.
 * ChannelCalcOverHost::SetUp prepares an analysed recording for each test, after which Make
 * creates calculations on it and Framework and UnitSpikes look up what the host and the document
 * hold.
 */
#include "tests/module/channel_calc_fixture.h"

#include "framework/framework_access.h"
#include "platform/com/class_registry.h"

namespace module_test {
namespace {

// Installed before any test: the module's code keeps the first message-id service it gets.
class CountingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_ZEBFrameWork, static_cast<IMsgIdService*>(&Ids()),
                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    // This call makes the accessor fetch and keep its service, so the order matters: the
    // registration has to come first. It also stands in for checking the registration's own
    // result, since a failed one would not give this pointer.
    ASSERT_EQ(MsgIdService(), static_cast<IMsgIdService*>(&Ids()));
  }
};

// The initializer runs before main, which puts the environment in place before the tests start.
// GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new CountingEnvironment);

}  // namespace

// The reference from Create is never released, so the service outlives every static that may still
// call it while the process shuts down.
CountingIds& Ids() {
  static CountingIds* const ids = [] {
    auto* made = static_cast<CountingIds*>(CountingIds::Create());
    return made;  // kept for the process
  }();
  return *ids;
}

// The descriptor stores the address of guid and the class that of the descriptor. Each is
// therefore static and declared before the one that uses it.
Neuvane::CalcClass<Neuvane::SpikeChannelCalculation>& TestCalcClass() {
  static const GUID guid = MakeGuid("{B1F2A69A-C2CC-4250-BA05-4E67CDDA10BA}");
  static Neuvane::CalcClassDescriptor descriptor{
      QMK::String(u"Neuvane"), QMK::String(u"Neuvane"), 0, &guid, 0, 1};
  static Neuvane::CalcClass<Neuvane::SpikeChannelCalculation> calcClass(&descriptor);
  return calcClass;
}

std::vector<uint8_t> SettingsBytes(uint32_t version, int32_t unit, int32_t mode, float minimum,
                                   float maximum) {
  ComPtr<Kymora::HostBinStream> out = Kymora::HostBinStream::Make();
  // The cast keeps the bit pattern: version 0xFFFFFFFF becomes -1 and is written as four FF bytes.
  out->Write32(static_cast<int>(version));
  out->Write32(unit);
  out->Write32(mode);
  out->WriteFloat(minimum);
  out->WriteFloat(maximum);
  return out->Bytes();
}

// The object and the result travel separately, because a stream that fails to load can still yield
// a default object. Callers that care about the difference pass answer.
ComPtr<IPersistObject> SettingsFrom(const std::vector<uint8_t>& bytes, HRESULT* answer) {
  ComPtr<Kymora::HostBinStream> in = Kymora::HostBinStream::Make(bytes);
  ComPtr<IPersistObject> made;
  const HRESULT hr = TestCalcClass().Settings()->CreateFromStream(in.Get(), made.Out());
  if (answer) *answer = hr;
  return made;
}

void ChannelCalcOverHost::SetUp() {
  SyntheticAnalysis::SetUp();
  // The framework objects' classes, once; kept reachable for the process like the others the
  // analysis fixture registers (the registry is never dropped).
  static const bool registered = [] {
    ComPtr<IZEBObjectFactory> factory;
    ComPtr<IMsgIdService> ids;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
    EXPECT_EQ(Kymora::RegisterCalcFrameworkClasses(factory.Get(), ids.Get()), S_OK);
    // Detach takes each reference out of its ComPtr without releasing it, so these class objects
    // keep a reference until the process ends.
    static IZEBClassObject* const classes[] = {
        zeb::FindClassObject(Kymora::CalcFrameworkTypeId(ids.Get())).Detach(),
        zeb::FindClassObject(Kymora::CalcSourceFactoryTypeId(ids.Get())).Detach()};
    (void)classes;
    return true;
  }();
  (void)registered;
  // The channel is added before the analysis, so the document already knows it when the analysis
  // runs.
  host->EditRecording().AddChannel(Kymora::ChannelInfo{"Computed", "", 8});
  ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
  doc->AddContourUnit({0, 10, 10, 0}, {0.75, 0.75, 2, 2});
  ASSERT_EQ(doc->spikeData->Units().size(), 1u);
  // Tests need a unit with several spikes, and one that leaves some spikes out. If the unit held
  // them all, a calculation that ignored the unit filter would give the same result as a correct
  // one.
  ASSERT_GT(UnitSpikes(0).size(), 3u);
  ASSERT_LT(UnitSpikes(0).size(), doc->spikeData->SpikeCount());
}

ComPtr<IChannelCalc> ChannelCalcOverHost::Make(int channel) {
  ComPtr<IUnknown> made;
  EXPECT_EQ(TestCalcClass().CreateInstance(
                ChannelRef{static_cast<uint32_t>(channel), kChannelKindDocument},
                static_cast<IChannelContainer*>(&Container()), made.Out()),
            S_OK);
  // The expectation above does not end the function, so a failed creation gets here with a null
  // pointer and is passed on as null.
  return made ? made.As<IChannelCalc>() : ComPtr<IChannelCalc>();
}

Kymora::CalcFrameworkObject* ChannelCalcOverHost::Framework(int channel) {
  const ComPtr<IUnknown> link = Container().ComputingCalculation(channel);
  const ComPtr<Kymora::ICalcFrameworkAccess> access = Kymora::FrameworkOf(link.Get());
  // Both ComPtrs release on return, so the caller gets a borrowed pointer that is good only while
  // the container keeps the calculation.
  return access ? &access->Framework() : nullptr;
}

std::vector<TickPosition> ChannelCalcOverHost::UnitSpikes(int32_t unit) const {
  std::vector<TickPosition> positions;
  // Unit ids and positions are parallel arrays: index i means the same spike in both. The result
  // keeps the stored order.
  const Neuvane::SpikeData& store = *doc->spikeData.Get();
  for (size_t i = 0; i < store.SpikeCount(); ++i)
    if (store.UnitIds()[i] == unit) positions.push_back(store.Positions()[i]);
  return positions;
}

}  // namespace module_test
