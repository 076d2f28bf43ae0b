// The channel calculation (module/spike_channel_calculation.h) set up through the real host:
// the output units and range mapping of each mode and of damaged limits, an unchanged set-up,
// the unit's events computed on the channel's ticks, a deleted or renamed unit, and the
// answers without the host's samples or with a host object missing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/com/codepage.h"
#include "tests/module/channel_calc_fixture.h"

namespace {

using module_test::ChannelCalcOverHost;
using module_test::SettingsBytes;
using module_test::SettingsFrom;

constexpr int16_t kConnect = static_cast<int16_t>(0xFFFF);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string Text(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// The quoted form of a name, as the host reads it.
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Two NaN limits are both 1e24, then moved apart by a thousandth: the upper one stays held.
constexpr float kWidenedLow = 1e24f - 1e24f / 1000.0f;
constexpr float kWidenedRange = 1e24f - kWidenedLow;

struct SetupCase {
  const char* name;
  int32_t mode;
  float minimum;
  float maximum;
  const char* units;
  double scale;
  double offset;
};

// Scales are float quotients; offsets 32000 + 64000 * minimum / range.
const SetupCase kSetupCases[] = {
    {"spikes: the stored range is not used", 0, 0.0f, 50.0f, "V", 1.2f / 64000.0f,
     -(-32000.0 - (1.0 / double(1.2f)) * double(-0.1f) * 64000.0)},
    {"frequency over its range", 1, 0.0f, 100.0f, "Hz", 100.0f / 64000.0f, 32000.0},
    {"a maximum above 1e24 is 1e24", 1, 0.0f, 1e30f, "Hz", 1e24f / 64000.0f, 32000.0},
    {"a NaN maximum is 1e24", 1, 0.0f, kNaN, "Hz", 1e24f / 64000.0f, 32000.0},
    {"equal limits are moved apart", 1, 5.0f, 5.0f, "Hz", 2.0f / 64000.0f, 160000.0},
    {"equal NaN limits too", 1, kNaN, kNaN, "Hz", kWidenedRange / 64000.0f,
     -(-32000.0 - (1.0 / double(kWidenedRange)) * double(kWidenedLow) * 64000.0)},
    {"another mode reads volts over its range", 7, -1.0f, 1.0f, "V", 2.0f / 64000.0f, 0.0},
};

TEST_F(ChannelCalcOverHost, SetupMapsEachRangeOntoTheRawValues) {
  for (const SetupCase& c : kSetupCases) {
    SCOPED_TRACE(c.name);
    ComPtr<IChannelCalc> calculation = Make();
    ASSERT_TRUE(calculation);
    const ComPtr<IPersistObject> settings =
        SettingsFrom(SettingsBytes(1, 0, c.mode, c.minimum, c.maximum));
    ASSERT_EQ(calculation->Setup(settings.Get(), kConnect), S_OK);
    calculation.Reset();  // the channel holds it now

    Kymora::ComputedChannel channel = Kymora::ComputedChannel::Of(*host.Get(), kComputed);
    EXPECT_EQ(channel.Units(), c.units);
    EXPECT_EQ(channel.Format().scale, c.scale);
    EXPECT_DOUBLE_EQ(channel.Format().offset, c.offset);
    EXPECT_TRUE(std::isfinite(channel.Format().offset));
    EXPECT_EQ(channel.Format().formatCode, 4);
    EXPECT_EQ(channel.Format().upperLimit, std::numeric_limits<float>::infinity());
    // The inverse transform turns a value into the raw value that stands for it.
    const Kymora::CalcFrameworkObject* framework = Framework();
    ASSERT_NE(framework, nullptr);
    ASSERT_TRUE(framework->InverseTransform());
    const CalcValueTransform inverse = *framework->InverseTransform();
    for (const double y : {0.0, 1.0, 37.5}) {
      const double raw = (y + inverse.b) * inverse.a;
      EXPECT_NEAR(channel.ValueOf(raw), y, 1e-9 * std::max(1.0, std::abs(c.scale) * 64000.0));
    }
  }
  EXPECT_NEAR(kSetupCases[0].offset, 26666.67, 0.01);
}

TEST_F(ChannelCalcOverHost, TheSpikesChannelIsOneAtTheUnitsSpikesAndTheFrequencyChannelIsHeld) {
  ComPtr<IChannelCalc> calculation = Make();
  ASSERT_EQ(calculation->Setup(SettingsFrom(SettingsBytes(1, 0, 0, 0, 0)).Get(), kConnect), S_OK);
  // The unit's selector as the host knows it: "Neuvane (Unit 1)", which needs quotes.
  ChannelRef selector = kNoChannel;
  QMK::String title;
  ASSERT_TRUE(doc->spikeData->GetUnitSelectorCalc(0, selector, title));
  const std::string name = Quoted(Text(title.View()));
  EXPECT_EQ(Text(Framework()->ExpressionText()), "eventinterp(" + name + ",1)");
  ASSERT_TRUE(Framework()->EventSource());
  EXPECT_EQ(Framework()->EventSource()->flags, 0x40000000u);
  EXPECT_EQ(Framework()->ExpressionFlags(), 0x40000000);

  const std::vector<TickPosition> spikes = UnitSpikes(0);
  Kymora::ComputedChannel channel = Kymora::ComputedChannel::Of(*host.Get(), kComputed);
  ASSERT_EQ(channel.RecordCount(), 3);
  for (int record = 0; record < channel.RecordCount(); ++record) {
    std::vector<double> values(static_cast<size_t>(channel.Ticks(record)));
    channel.Read(record, 0, values.size(), nullptr, values.data());
    for (size_t tick = 0; tick < values.size(); ++tick) {
      const bool spike = std::count(spikes.begin(), spikes.end(),
                                    TickPosition{static_cast<int32_t>(tick), record}) > 0;
      ASSERT_NEAR(values[tick], spike ? 1.0 : 0.0, 1e-9) << "record " << record << " tick " << tick;
    }
  }

  // Mode 1: 1 / the interval from the spike before, from each spike's tick on.
  ASSERT_EQ(calculation->Setup(SettingsFrom(SettingsBytes(1, 0, 1, 0, 100)).Get(), 0), S_OK);
  EXPECT_EQ(Text(Framework()->ExpressionText()), "EventFrequency(" + name + ")");
  channel = Kymora::ComputedChannel::Of(*host.Get(), kComputed);
  const double dt = Data().Record(0).secondsPerTick;
  for (int record = 0; record < channel.RecordCount(); ++record) {
    std::vector<TickPosition> inRecord;
    for (const TickPosition& p : spikes)
      if (p.record == record) inRecord.push_back(p);
    std::vector<double> values(static_cast<size_t>(channel.Ticks(record)));
    channel.Read(record, 0, values.size(), nullptr, values.data());
    double held = 0.0;
    size_t next = 0;
    for (size_t tick = 0; tick < values.size(); ++tick) {
      while (next < inRecord.size() && inRecord[next].tick <= static_cast<int32_t>(tick)) {
        if (next > 0) held = 1.0 / ((inRecord[next].tick - inRecord[next - 1].tick) * dt);
        ++next;
      }
      ASSERT_NEAR(values[tick], held, 1e-9) << "record " << record << " tick " << tick;
    }
  }
}

TEST_F(ChannelCalcOverHost, UnchangedSettingsKeepTheOutputAndADeletedUnitGivesZero) {
  ComPtr<IChannelCalc> calculation = Make();
  const ComPtr<IPersistObject> settings = SettingsFrom(SettingsBytes(1, 0, 1, 0, 100));
  ASSERT_EQ(calculation->Setup(settings.Get(), kConnect), S_OK);
  ComPtr<IUnknown> before;
  ASSERT_EQ(calculation->GetOutput(0, 0, before.Out(), nullptr, 0, nullptr), S_OK);

  EXPECT_EQ(calculation->Setup(settings.Get(), 0), S_FALSE);
  ComPtr<IUnknown> after;
  calculation->GetOutput(0, 0, after.Out(), nullptr, 0, nullptr);
  EXPECT_EQ(after.Get(), before.Get());
  // A change of the range alone is a change.
  EXPECT_EQ(calculation->Setup(SettingsFrom(SettingsBytes(1, 0, 1, 0, 90)).Get(), 0), S_OK);

  doc->DeleteUnit(0);
  ASSERT_EQ(calculation->Setup(settings.Get(), kConnect), S_OK);
  EXPECT_EQ(Text(Framework()->ExpressionText()), "0");
  EXPECT_FALSE(Framework()->EventSource());
  Kymora::ComputedChannel channel = Kymora::ComputedChannel::Of(*host.Get(), kComputed);
  std::vector<double> values(1000);
  channel.Read(1, 0, values.size(), nullptr, values.data());
  EXPECT_EQ(values, std::vector<double>(1000, 0.0));

  // The channel's object is the calculation, which the document finds by its class; removed,
  // the channel is computed no more.
  ComPtr<IUnknown> object;
  ASSERT_EQ(Container().GetChannel(ChannelRef{kComputed, kChannelKindDocument}, object.Out()), S_OK);
  EXPECT_EQ(object.As<IChannelCalc>().Get(), calculation.Get());
  ComPtr<IHostCalculation> holder = object.As<IHostCalculation>();
  ComPtr<IZEBClassObject> calcClass;
  ASSERT_EQ(holder->GetCalculationClass(calcClass.Out()), S_OK);
  EXPECT_EQ(calcClass.Get(), static_cast<IZEBClassObject*>(&module_test::TestCalcClass()));
  EXPECT_EQ(holder->RemoveCalculation(), S_OK);
  EXPECT_EQ(Framework(), nullptr);
  EXPECT_EQ(holder->RemoveCalculation(), S_FALSE);
}

TEST_F(ChannelCalcOverHost, AUnitRenamedToNoPlainNameKeepsItsChannel) {
  const Neuvane::SpikeUnit& unit = *doc->spikeData->Units()[0];
  doc->spikeData->UpdateUnit(unit.id, QMK::String(u"A, B)"), unit.colour, unit.tolerance);
  ComPtr<IChannelCalc> calculation = Make();
  ASSERT_EQ(calculation->Setup(SettingsFrom(SettingsBytes(1, 0, 0, 0, 0)).Get(), kConnect), S_OK);
  // Quoted as the host reads names: the text names no other calculation and reads as one.
  ChannelRef selector = kNoChannel;
  QMK::String title;
  ASSERT_TRUE(doc->spikeData->GetUnitSelectorCalc(0, selector, title));
  EXPECT_NE(title.View().find(u"A, B)"), std::u16string_view::npos);
  EXPECT_EQ(Text(Framework()->ExpressionText()), "eventinterp(" + Quoted(Text(title.View())) + ",1)");
  Kymora::ComputedChannel channel = Kymora::ComputedChannel::Of(*host.Get(), kComputed);
  const TickPosition first = UnitSpikes(0).front();
  double value = 0.0;
  channel.Read(first.record, first.tick, 1, nullptr, &value);
  EXPECT_NEAR(value, 1.0, 1e-9);
}

// A channel data object that gives no host source and records what is asked of it.
class BareChannelData final : public platform::ComObject<BareChannelData, IChannelContainer> {
 public:
  HRESULT ReevaluateChannel(ChannelRef, uint32_t flags, IUnknown* channel) override {
    ComPtr<IHostCalculationLink> link;
    if (channel) channel->QueryInterface(IHostCalculationLink::kIid, link.OutVoid());
    reevaluated = flags == 0x40000000 && link;
    return S_OK;
  }
  HRESULT GetChannel(ChannelRef, IUnknown** out) override {
    *out = nullptr;
    return E_INVALIDARG;
  }
  HRESULT GetHostSource(IUnknown** out) override {
    *out = nullptr;
    return S_FALSE;
  }
  HRESULT AttachChildData(uint32_t, IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetChildData(uint32_t, uint32_t, IUnknown** out) override {
    *out = nullptr;
    return S_FALSE;
  }
  bool reevaluated = false;
};

TEST_F(ChannelCalcOverHost, WithoutTheHostsSamplesNothingIsCalledOnNullAndTheOutputFails) {
  ComPtr<BareChannelData> data = ComPtr<BareChannelData>::Adopt(
      static_cast<BareChannelData*>(BareChannelData::Create()));
  ComPtr<IUnknown> made;
  ASSERT_EQ(module_test::TestCalcClass().CreateInstance(ChannelRef{0, kChannelKindDocument},
                                                        static_cast<IChannelContainer*>(data.Get()),
                                                        made.Out()),
            S_OK);
  ComPtr<IChannelCalc> calculation = made.As<IChannelCalc>();
  ASSERT_TRUE(calculation);
  // No output source either: the data made none.
  EXPECT_EQ(calculation->Setup(SettingsFrom(SettingsBytes(1, 0, 1, 0, 10)).Get(), kConnect), S_OK);
  EXPECT_TRUE(data->reevaluated);
  ComPtr<IUnknown> output;
  EventTimingRecord timing{};
  int32_t flag = -1;
  EXPECT_EQ(calculation->GetOutput(0, 0, output.Out(), &timing, 0, &flag), E_FAIL);
  EXPECT_FALSE(output);
  EXPECT_EQ(timing.first, 1);
  EXPECT_EQ(timing.second, 1);
  EXPECT_EQ(timing.value, 0.0);
  EXPECT_EQ(flag, 0);
}

TEST_F(ChannelCalcOverHost, TheCalculationKeepsItsSpikeStoreWhenTheDocumentGoes) {
  ComPtr<IChannelCalc> calculation = Make();
  const ComPtr<IPersistObject> settings = SettingsFrom(SettingsBytes(1, 0, 1, 0, 100));
  ASSERT_EQ(calculation->Setup(settings.Get(), kConnect), S_OK);
  // The document and its hold on the store go; the calculation still reads the units.
  doc = nullptr;
  document.Reset();
  host->CloseModuleDocuments();
  EXPECT_EQ(calculation->Setup(settings.Get(), kConnect), S_OK);
  EXPECT_TRUE(Framework()->EventSource()) << "the unit is still found";
}

TEST_F(ChannelCalcOverHost, WithoutChannelDataTheSetupFails) {
  // Data that is no channel data: nothing is asked of it, and the set-up has nowhere to go.
  ComPtr<IUnknown> made;
  const ComPtr<IPersistObject> other = SettingsFrom(SettingsBytes(1, 0, 0, 0, 0));
  ASSERT_EQ(module_test::TestCalcClass().CreateInstance(ChannelRef{0, kChannelKindDocument},
                                                        other.Get(), made.Out()),
            S_OK);
  ComPtr<IChannelCalc> calculation = made.As<IChannelCalc>();
  EXPECT_EQ(calculation->Setup(other.Get(), kConnect), E_FAIL);
  EXPECT_EQ(calculation->GetOutput(0, 0, nullptr, nullptr, 0, nullptr), E_FAIL);
}

TEST_F(ChannelCalcOverHost, AnswersOfTheCalculation) {
  ComPtr<IChannelCalc> calculation = Make();
  int32_t flags = 0;
  EXPECT_EQ(calculation->GetFlags(&flags), S_OK);
  EXPECT_EQ(flags, 0x10000000);
  IQMKString* name = nullptr;
  ASSERT_EQ(calculation->GetName(&name), S_OK);
  EXPECT_EQ(QMK::String(name), QMK::String(u"Neuvane"));
  name->Release();
  ComPtr<IUnknown> extension;
  EXPECT_EQ(calculation->GetExtension(0, extension.Out()), E_NOTIMPL);
  EXPECT_EQ(calculation->Reserved10(), 0);
  // Its framework object answers the host's interfaces; an unknown one is refused.
  ComPtr<IHostCalculation> holder = calculation.As<IHostCalculation>();
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder.As<IChannelCalc>().Get(), calculation.Get());
  EXPECT_TRUE(calculation.As<IHostCalculationLink>());
  ComPtr<IUnknown> none;
  EXPECT_EQ(calculation->QueryInterface(MakeGuid("{12345678-0000-0000-0000-000000000000}"),
                                        none.OutVoid()),
            E_NOINTERFACE);
  // Settings go in whole and come out as a copy.
  ASSERT_EQ(calculation->SetSettings(0, SettingsFrom(SettingsBytes(1, 3, 1, 2, 9)).Get()), S_OK);
  ComPtr<IUnknown> copy;
  ASSERT_EQ(calculation->GetSettings(copy.Out()), S_OK);
  auto* settings = Neuvane::SpikeChannelCalculation::Settings::FromUnknown(copy.Get());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->unitId, 3);
  EXPECT_EQ(settings->mode, 1);
  EXPECT_EQ(settings->minimum, 2.0f);
  EXPECT_EQ(settings->maximum, 9.0f);
  EXPECT_EQ(calculation->SetSettings(0, copy.Get()), S_OK);
  EXPECT_EQ(calculation->Setup(holder.Get(), kConnect), E_INVALIDARG) << "not settings";
}

}  // namespace
