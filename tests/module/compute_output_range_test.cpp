// ChannelCalcBase::ComputeOutputRange: the temporary calculation it makes on the site's channel
// data and works in order (connected, the expression with a filled flags word, the event
// source, the range, closed), and the E_FAIL that answers each missing host object with
// everything it took let go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/codepage.h"
#include "tests/module/channel_calc_fixture.h"

namespace {

using Log = std::vector<std::string>;

// A temporary calculation that logs what it is told and answers a fixed range.
class LoggingCalculation final
    : public platform::ComObject<LoggingCalculation, IHostCalculation, IChannelCalc> {
 public:
  // The log is borrowed and has to outlive the object, since even the destructor writes to it.
  explicit LoggingCalculation(Log* log) : log_(log) {}
  // This entry appears when the last reference goes, which turns a leaked temporary calculation
  // into a missing line in the log.
  ~LoggingCalculation() override { log_->push_back("gone"); }

  HRESULT SetEventSource(int32_t has, const CalcEventSourceRecord* source,
                         const CalcValueTransform* inverse) override {
    // Channel 5 with flags 0x40000000 logs as "source 1 5 1073741824". The suffix " transform"
    // would show an inverse transform being passed.
    log_->push_back("source " + std::to_string(has) + " " +
                    (source ? std::to_string(source->source.index) + " " +
                                  std::to_string(source->flags)
                            : std::string("none")) +
                    (inverse ? " transform" : ""));
    return S_OK;
  }
  HRESULT RemoveCalculation() override { return E_NOTIMPL; }
  HRESULT SetExpression(IQMKString* text, int32_t* flags) override {
    // A missing flags pointer logs as -1, which keeps it apart from a flags word of zero.
    log_->push_back("expression " + std::string(QMK::String(text).NarrowText()) + " " +
                    std::to_string(flags ? *flags : -1));
    return S_OK;
  }
  HRESULT Connect(IUnknown* calcClass, int32_t channel, IUnknown* data, IUnknown* source) override {
    // Each pointer is logged only as present or absent, so the expected text does not depend on
    // addresses. A null class, channel 2 and both other objects give "connect none 2 data source".
    log_->push_back("connect " + std::string(calcClass ? "class" : "none") + " " +
                    std::to_string(channel) + (data ? " data" : "") + (source ? " source" : ""));
    return S_OK;
  }
  // The high end comes before the low end in the parameters. The two fixed answers differ, so
  // swapped outputs would be noticed.
  HRESULT ComputeRange(IKymoDataDocument* site, TickPosition start, TickPosition end, float* high,
                       float* low, int32_t) override {
    log_->push_back("range " + std::to_string(start.record) + ":" + std::to_string(start.tick) +
                    "-" + std::to_string(end.record) + ":" + std::to_string(end.tick) +
                    (site ? " site" : ""));
    *high = 42.0f;
    *low = 2.0f;
    return S_OK;
  }
  HRESULT Close() override {
    log_->push_back("close");
    return S_OK;
  }
  HRESULT GetOutput(int32_t, int32_t, IUnknown**, EventTimingRecord*, int32_t, int32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT Setup(IUnknown*, int16_t) override { return E_NOTIMPL; }
  HRESULT SetSettings(int32_t, IUnknown* settings) override {
    // Settings that arrive as null get an entry of their own, so a call that lost them cannot pass
    // for a proper one.
    log_->push_back(settings ? "settings" : "settings none");
    return S_OK;
  }
  HRESULT GetSettings(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetExtension(int32_t, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetName(IQMKString**) override { return E_NOTIMPL; }
  HRESULT Reserved10() override { return 0; }

 private:
  Log* log_;
};

// Only CreateInstance does any work. The remaining methods decline, so a calculation that came to
// depend on one of them would get a failure or S_FALSE here.
class LoggingClass final : public platform::ComObject<LoggingClass, ICalculationClass> {
 public:
  LoggingClass(Log* log, bool refuse) : log_(log), refuse_(refuse) {}
  HRESULT GetTypeId(uint32_t*) override { return E_NOTIMPL; }
  HRESULT GetCategory(const GUID**) override { return E_NOTIMPL; }
  HRESULT GetName(BSTR*) override { return E_NOTIMPL; }
  HRESULT IsCategory(const GUID*) override { return S_FALSE; }
  HRESULT GetNameString(IQMKString**) override { return E_NOTIMPL; }
  HRESULT GetDescription(IQMKString**) override { return E_NOTIMPL; }
  HRESULT GetFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT Edit(IUnknown*, HWND, void*, IKymoDataDocument*, ICalcRangeSource*, int32_t, IUnknown*,
               IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateInstance(ChannelRef channel, IUnknown* data, IUnknown** out) override {
    // The attempt is logged before the refusal, so a refused creation leaves a "create" line with
    // no "gone" after it.
    log_->push_back("create " + std::to_string(channel.index) + (data ? " data" : ""));
    *out = nullptr;
    // The output is already null at this point, so the caller finds no stale pointer beside the
    // error.
    if (refuse_) return E_OUTOFMEMORY;
    *out = static_cast<IHostCalculation*>(LoggingCalculation::Create(log_));
    // The reference that Create made goes to the caller as it is. An extra AddRef would keep the
    // calculation alive and "gone" would never be logged.
    return S_OK;
  }

 private:
  Log* log_;
  bool refuse_;
};

// A site that gives no data object.
class EmptySite final : public platform::ComObject<EmptySite, IKymoDataDocument> {
 public:
  HRESULT GetService8(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetChannelCount(uint32_t, int32_t*) override { return E_NOTIMPL; }
  // This is the one answer the tests depend on: a site that exists but has no recording object to
  // give.
  HRESULT GetRecordingObject(IRecordingObject** out) override {
    *out = nullptr;
    return E_FAIL;
  }
  HRESULT GetService21(IUnknown**) override { return E_NOTIMPL; }
  HRESULT RecalculateAndRedraw(uint32_t) override { return E_NOTIMPL; }
  HRESULT GetService50(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetService51(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetService52(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetService65(uint32_t, IUnknown**) override { return E_NOTIMPL; }
};

class ComputeOutputRange : public module_test::ChannelCalcOverHost {
 protected:
  // Fixes every argument except the class, the site and the factory type, so each test varies just
  // the host object it is about. The default factory type is the one the fixture registered.
  HRESULT Measure(IUnknown* calcClass, IKymoDataDocument* site, float& high, float& low,
                  uint32_t factoryType = MsgIdClass<kCalcSourceFactoryFamily, 0>::Id()) {
    const CalcEventSourceRecord source{ChannelRef{5, kChannelKindCalculated}, 0x40000000};
    // The settings are held by this local only for the length of the call, so nothing may use them
    // after ComputeOutputRange without a reference of its own.
    const ComPtr<IPersistObject> settings =
        module_test::SettingsFrom(module_test::SettingsBytes(1, 0, 1, 0, 1));
    return Neuvane::ChannelCalcBase::ComputeOutputRange(
        source, calcClass, factoryType, settings.Get(),
        QMK::String(u"EventFrequency(U)"), site, kComputed, TickPosition{3, 0},
        TickPosition{7, 2}, &high, &low);
  }
};

TEST_F(ComputeOutputRange, WorksATemporaryCalculationInOrder) {
  // The log is declared outside the inner block so that it outlives the objects writing to it.
  // They are all released at the closing brace, before the comparison.
  Log log;
  {
    // Adopt takes over the reference from Create without adding another, so the class goes away
    // with this ComPtr.
    ComPtr<ICalculationClass> calcClass =
        ComPtr<ICalculationClass>::Adopt(LoggingClass::Create(&log, false));
    float high = 0.0f;
    float low = 0.0f;
    EXPECT_EQ(Measure(calcClass.Get(), static_cast<IKymoDataDocument*>(host.Get()), high, low),
              S_OK);
    EXPECT_EQ(high, 42.0f);
    EXPECT_EQ(low, 2.0f);
  }
  // The order is part of what is tested: settings before connecting, the expression and source
  // before the range, and "close" before "gone", meaning the calculation is closed while still
  // referenced and then fully released.
  EXPECT_EQ(log, (Log{"create 2 data", "settings", "connect none 2 data source",
                      "expression EventFrequency(U) 1073741824",
                      "source 1 5 1073741824", "range 0:3-2:7 site", "close", "gone"}));
}

TEST_F(ComputeOutputRange, AMissingHostObjectEndsWithEFail) {
  Log log;
  {
    float high = 7.0f;
    float low = 7.0f;
    ComPtr<ICalculationClass> refusing =
        ComPtr<ICalculationClass>::Adopt(LoggingClass::Create(&log, true));
    ComPtr<IKymoDataDocument> empty =
        ComPtr<IKymoDataDocument>::Adopt(EmptySite::Create());
    IKymoDataDocument* site = static_cast<IKymoDataDocument*>(host.Get());
    // This call, the one without a class and the one without a data object add nothing to the log,
    // so each of those gaps is noticed before any calculation is created.
    EXPECT_EQ(Measure(refusing.Get(), nullptr, high, low), E_FAIL) << "no site";
    EXPECT_EQ(Measure(nullptr, site, high, low), E_FAIL) << "no class";
    EXPECT_EQ(Measure(refusing.Get(), empty.Get(), high, low), E_FAIL) << "no data object";
    EXPECT_EQ(Measure(refusing.Get(), site, high, low), E_FAIL) << "no calculation";
    // Without a source factory the calculation is made and closed unmeasured.
    ComPtr<ICalculationClass> working =
        ComPtr<ICalculationClass>::Adopt(LoggingClass::Create(&log, false));
    // No factory is registered under this type id. The lookup fails after the settings are given
    // but before connecting, which is why the log has no "connect" entry.
    EXPECT_EQ(Measure(working.Get(), site, high, low, 0x7FFF0000), E_FAIL) << "no factory";
  }
  // The first "create" comes from the refusing class and ends there. The other four entries belong
  // to the missing factory, where the calculation already made is still closed and released.
  EXPECT_EQ(log, (Log{"create 2 data", "create 2 data", "settings", "close", "gone"}));
}

}  // namespace
