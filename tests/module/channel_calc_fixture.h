// The channel calculation over the real host library, in the test program: the framework with
// a message-id service that counts the class numbers it is asked for, a calculation class of
// the module's code (a static, as the module's own is) and an analysed synthetic recording
// with a contour unit on the tallest spikes and a third, computed channel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/bin_stream.h"
#include "host/calc_framework.h"
#include "host/computed_channel.h"
#include "module/calc_class.h"
#include "module/spike_channel_calculation.h"
#include "tests/analysis/spike_doc_test_support.h"

namespace module_test {

// CountingIds: the framework's class object with a message-id service that logs every GUID
// it is asked for; everything else is the framework's own.
class CountingIds final : public platform::ComObject<CountingIds, IMsgIdService> {
 public:
  HRESULT GetClassNumber(const GUID* guid, uint32_t* out) override {
    if (guid) asked.push_back(*guid);
    return Real()->GetClassNumber(guid, out);
  }
  HRESULT GetClassGuid(uint32_t number, const GUID** out) override {
    return Real()->GetClassGuid(number, out);
  }
  HRESULT SetIdName(uint32_t reserved, uint32_t id, IQMKString* name) override {
    return Real()->SetIdName(reserved, id, name);
  }
  HRESULT GetIdName(uint32_t reserved, uint32_t id, IQMKString** out) override {
    return Real()->GetIdName(reserved, id, out);
  }
  HRESULT GetIdOfName(uint32_t reserved, IQMKString* name, uint32_t* out) override {
    return Real()->GetIdOfName(reserved, name, out);
  }
  bool QueryExtraInterface(REFIID iid, void** out) {
    return SUCCEEDED(zeb::FrameworkClassObject()->QueryInterface(iid, out));
  }

  size_t TimesAsked(const GUID& guid) const {
    return static_cast<size_t>(std::count(asked.begin(), asked.end(), guid));
  }

  std::vector<GUID> asked;

 private:
  static IMsgIdService* Real() {
    static IMsgIdService* const real = [] {
      IMsgIdService* service = nullptr;
      zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid,
                                                  reinterpret_cast<void**>(&service));
      return service;
    }();
    return real;
  }
};

// Ids(): the counting service, which the module's code asks from the first use on.
CountingIds& Ids();

// TestCalcClass(): the channel calculation's class over a descriptor of this program, named
// "Neuvane", made once (its nodes stay in the class-object list, as a static's do).
Neuvane::CalcClass<Neuvane::SpikeChannelCalculation>& TestCalcClass();

// Bytes of a settings stream, and settings made from them by the settings class.
std::vector<uint8_t> SettingsBytes(uint32_t version, int32_t unit, int32_t mode, float minimum,
                                   float maximum);
ComPtr<IPersistObject> SettingsFrom(const std::vector<uint8_t>& bytes, HRESULT* answer = nullptr);

// ChannelCalcOverHost: three analysed one-second records of the synthetic recording, a
// contour unit (id 0) around the tallest spikes, and channel 3 for computed channels.
class ChannelCalcOverHost : public neuvane_test::SyntheticAnalysis {
 protected:
  static constexpr int kComputed = 2;

  void SetUp() override;

  Kymora::ChildDataContainer& Container() { return host->Object().Container(); }
  // Make(): a new calculation of the test class for a channel, as the host makes one.
  ComPtr<IChannelCalc> Make(int channel = kComputed);
  // The framework object behind the calculation computing a channel; null for none.
  Kymora::CalcFrameworkObject* Framework(int channel = kComputed);
  // The unit's spikes among the stored ones: their positions.
  std::vector<TickPosition> UnitSpikes(int32_t unit) const;
};

}  // namespace module_test
