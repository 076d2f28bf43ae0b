// The analysis document over the real host library: the document class, the detector and
// unit-selector classes, the host's calculation classes and the module's texts registered
// once for the test process with the real framework (as the module and the host register
// them), and a fixture whose recording document makes one analysis document through the
// registered class.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "analysis/detection/detector_enumerator.h"
#include "analysis/detection/unit_selector.h"
#include "analysis/spike_doc.h"
#include "analysis/spike_doc_class.h"
#include "host/calc_objects.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/library.h"
#include "resources/module_strings.h"
#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"
#include "tests/analysis/fake_analysis_host.h"

namespace neuvane_test {

// RegisterModuleClasses(): the framework (with the fake progress display), the analysis
// document's class, the "SpikeDet" and "UnitSelector" classes, the host's calculation
// classes and the module's string table (under this program's handle, where the module's
// code is linked), once per process.
inline void RegisterModuleClasses() {
  static const bool registered = [] {
    FakeProgressClass::Instance();  // registers the framework first
    ComPtr<IZEBObjectFactory> factory;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    ComPtr<IMsgIdService> ids;
    zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
    static Neuvane::SpikeDetClass detector(&Neuvane::spikeDetDescriptor);
    factory->RegisterClassObject(static_cast<ICalcEnumClass2*>(&detector));
    static Neuvane::UnitSelectorClass selector(&Neuvane::unitSelectorDescriptor);
    factory->RegisterClassObject(static_cast<ICalcEnumClass2*>(&selector));
    Kymora::RegisterCalculationClasses(factory.Get(), ids.Get());
    // Kept reachable for the process, as the classes above: the registry is never dropped.
    static IZEBClassObject* const calculationClasses[] = {
        zeb::FindClassObject(Kymora::CalculationTypeId(ids.Get(), 0)).Detach(),
        zeb::FindClassObject(Kymora::CalculationTypeId(ids.Get(), 1)).Detach()};
    (void)calculationClasses;
    RegisterModuleStrings(
        platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&RegisterModuleClasses)));
    // Kept for the process (never let go), as the module keeps its class object until it
    // unloads.
    static Neuvane::SpikeDocClass* const documentClass = Neuvane::CreateSpikeDocClass().Detach();
    factory->RegisterClassObject(static_cast<ICustomDocClass*>(documentClass));
    return true;
  }();
  (void)registered;
}

// SpikeDocOf(): the analysis document behind a module document, as views find it.
inline Neuvane::SpikeDoc* SpikeDocOf(IUnknown* document) {
  ComPtr<ISpikeDocInterface> marker;
  if (!document || FAILED(document->QueryInterface(ISpikeDocInterface::kIid, marker.OutVoid())))
    return nullptr;
  return static_cast<Neuvane::SpikeDoc*>(marker.Get());
}

class SpikeDocOverHost : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterModuleClasses();
    Open(std::move(Kymora::MakeSyntheticRecording({.records = 2, .recordSeconds = 1.0}).recording));
  }
  void TearDown() override { Close(); }

  // Open(): a recording document over the recording, with its analysis document.
  void Open(Kymora::Recording recording) {
    Close();
    host = Kymora::RecordingDocument::Make(std::move(recording));
    ASSERT_EQ(host->AttachModuleDocuments(), 1u);
    document = ComPtr<IUnknown>(host->ModuleDocuments().at(0));
    doc = SpikeDocOf(document.Get());
    ASSERT_NE(doc, nullptr);
  }
  void Close() {
    doc = nullptr;
    document.Reset();
    if (host) host->CloseModuleDocuments();
    host.Reset();
  }

  ComPtr<Kymora::RecordingDocument> host;
  ComPtr<IUnknown> document;
  Neuvane::SpikeDoc* doc = nullptr;
};

}  // namespace neuvane_test
