// The analysis driver over the real host: Analyze of one long 20 kHz channel (the analysis
// document reading its detector calculation block by block into the spike store, with the
// host's progress display) timed beside reading the same calculation's events straight from
// the host's engine in the same run. Warm: both read through the enumerators the engine
// keeps; cold: the calculation is evaluated anew before each of the two reads.
//
//   analysis_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "analysis/detection/detector_enumerator.h"
#include "analysis/spike_doc.h"
#include "analysis/spike_doc_class.h"
#include "host/calc_objects.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "host/progress_display.h"
#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"

namespace {

using Clock = std::chrono::steady_clock;

// The framework with the module's detector and document classes, the host's calculation
// classes and a progress display that draws nothing, once for the process.
void RegisterClasses() {
  static const bool registered = [] {
    static kymora::ModuleLoader framework;  // registers the framework's class object
    ComPtr<IZEBObjectFactory> factory;
    ComPtr<IMsgIdService> ids;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
    static Neuvane::SpikeDetClass detector(&Neuvane::spikeDetDescriptor);
    factory->RegisterClassObject(static_cast<ICalcEnumClass2*>(&detector));
    static Neuvane::SpikeDocClass* const documentClass = Neuvane::CreateSpikeDocClass().Detach();
    factory->RegisterClassObject(static_cast<ICustomDocClass*>(documentClass));
    Kymora::RegisterCalculationClasses(factory.Get(), ids.Get());
    Kymora::ProgressDisplayOptions quiet;
    quiet.draw = false;
    const ComPtr<Kymora::ProgressDisplay> progress =
        Kymora::ProgressDisplay::Make(Kymora::ProgressTypeId(ids.Get()), quiet);
    factory->RegisterClassObject(progress.Get());
    return true;
  }();
  (void)registered;
}

// One recording with its analysis document, analysed once so that its detector exists.
struct Analysis {
  explicit Analysis(double seconds) {
    RegisterClasses();
    host = Kymora::RecordingDocument::Make(std::move(
        Kymora::MakeSyntheticRecording({.records = 1, .recordSeconds = seconds}).recording));
    host->AttachModuleDocuments();
    ComPtr<ISpikeDocInterface> marker;
    host->ModuleDocuments().at(0)->QueryInterface(ISpikeDocInterface::kIid, marker.OutVoid());
    doc = static_cast<Neuvane::SpikeDoc*>(marker.Get());
    doc->OnAnalyzeMessage();
    calc = static_cast<int>(doc->spikeData->DetectorCalcs().at(0).index);
  }
  ~Analysis() { host->CloseModuleDocuments(); }

  ComPtr<Kymora::RecordingDocument> host;
  Neuvane::SpikeDoc* doc = nullptr;  // held by the recording document
  int calc = 0;
};

void BM_AnalyzeChannel(benchmark::State& state) {
  const double seconds = static_cast<double>(state.range(0));
  const bool cold = state.range(1) != 0;
  Analysis analysis(seconds);
  Kymora::CalcEngine& engine = analysis.host->Engine();
  double analyzeSeconds = 0;
  double referenceSeconds = 0;
  size_t spikes = 0;
  for (auto _ : state) {
    if (cold) engine.Reevaluate(analysis.calc);
    const auto t0 = Clock::now();
    analysis.doc->AnalyzeChannel(0);
    const auto t1 = Clock::now();
    if (cold) engine.Reevaluate(analysis.calc);
    const auto t2 = Clock::now();
    const std::vector<Kymora::CalcEvent> events = engine.ReadEvents(analysis.calc, 0);
    const auto t3 = Clock::now();
    benchmark::DoNotOptimize(events.data());
    spikes = analysis.doc->spikeData->SpikeCount();
    if (spikes != events.size() || spikes == 0) {
      state.SkipWithError("the analysis and the engine read different events");
      break;
    }
    const double d = std::chrono::duration<double>(t1 - t0).count();
    analyzeSeconds += d;
    referenceSeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(d);
  }
  const double iterations = static_cast<double>(state.iterations());
  const double samples = seconds * 20000.0 * iterations;
  state.counters["spikes"] = static_cast<double>(spikes);
  state.counters["MS/s"] = samples / analyzeSeconds / 1e6;
  state.counters["ref_MS/s"] = samples / referenceSeconds / 1e6;
  // The analysis's speed as a fraction of the engine's: what the driver leaves of it.
  state.counters["ratio"] = referenceSeconds / analyzeSeconds;
}

BENCHMARK(BM_AnalyzeChannel)
    ->ArgNames({"seconds", "cold"})
    ->Args({300, 0})
    ->Args({300, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
