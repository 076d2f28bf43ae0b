// The module's 80 data-pad function classes built once for the test process from the
// module's own code (texts under this program's handle) and registered with the real
// framework, as the registration export does; and an analysed synthetic recording with two
// units whose six histogram views the tests open through the host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/data_pad_statistics.h"
#include "host/framework/zeb_registry.h"
#include "module/data_pad_function_class.h"
#include "platform/com/library.h"
#include "tests/analysis/spike_doc_test_support.h"
#include "tests/views/amplitude_view_class.h"
#include "tests/views/opened_view.h"
#include "tests/views/spike_train_view_classes.h"
#include "tests/views/stimulus_views_over_host.h"
#include "views/analysis_view.h"
#include "views/histogram_pane.h"

namespace data_pad_test {

inline HMODULE TestProgram() {
  return platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&TestProgram));
}

// Classes(): the 80 classes, registered with the framework once; function n at index n.
inline const Neuvane::DataPadClassSet& Classes() {
  static const Neuvane::DataPadClassSet* const set = [] {
    neuvane_test::RegisterModuleClasses();
    const Neuvane::DataPadClassSet& made = Neuvane::DataPadClasses(TestProgram());
    ComPtr<IZEBObjectFactory> factory;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    for (auto it = made.classes.rbegin(); it != made.classes.rend(); ++it)
      factory->RegisterClassObject((*it)->GetClassObject());
    return &made;
  }();
  return *set;
}

inline Neuvane::SpikeDataPadClass& ClassOf(int32_t n) {
  return *Classes().classes.at(static_cast<size_t>(n));
}

// Text(): a text handed out with a reference, taken.
inline std::u16string Text(IQMKString* text) {
  QMK::String held;
  held.Attach(text);
  return std::u16string(held.View());
}

// Value: a VARIANT that clears itself.
struct Value {
  Value() { VariantInit(&v); }
  ~Value() { VariantClear(&v); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  std::u16string Bstr() const {
    return v.bstrVal ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : std::u16string();
  }
  VARIANT v;
};

// AnalysedRecording: three one-second records of the synthetic recording with two contour
// units, a "Stimulus" event channel on channel 2, analysed; views open through the host.
class AnalysedRecording : public neuvane_test::SyntheticAnalysis {
 protected:
  void SetUp() override {
    Classes();
    SyntheticAnalysis::SetUp();
    neuvane_test::RegisterAmplitudeViewClass();
    neuvane_test::RegisterSpikeTrainViewClasses();
    neuvane_test::RegisterStimulusViewClasses();
    zeb::ForgetKeptSettings();
    host->Engine().AddCalculation(neuvane_test::kStimulusName, neuvane_test::kStimulusExpression);
    AnalyseWithTwoUnits();
  }
  void TearDown() override {
    zeb::CloseViews(document.Get());
    zeb::ForgetKeptSettings();
    SyntheticAnalysis::TearDown();
  }

  // Open(): a view of class V through the host; null when it opened none.
  template <class V>
  V* Open() {
    return neuvane_test::OpenedView<V>(document.Get());
  }

  // Pad(): function n's value as the document computes it, with its result.
  HRESULT Pad(int32_t n, Value& value) { return doc->DataPadValue(n, &value.v); }
};

}  // namespace data_pad_test
