// Online analysis over the real host: one long 20 kHz block sampled in chunks of 100 ms by the
// host's sampling run, analysed online as the samples arrive, timed beside an offline Analyze
// of the same block's samples in the same run (the detector evaluated anew first, so that
// both detect every sample). "ratio" is the online run's time in offline Analyzes; the same
// run sampled without online analysis is timed too, so that "analysis_ratio" tells what the
// online analysis itself costs beside an Analyze.
//
//   online_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>

#include "analysis/detection/detector_enumerator.h"
#include "analysis/spike_doc.h"
#include "analysis/spike_doc_class.h"
#include "host/calc_objects.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "host/progress_display.h"
#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"
#include "host/sampling_run.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRateHz = 20000.0;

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

// A new recording document of the source's channels and no records, with its analysis
// document set to analyse channel 1 while sampling.
struct Target {
  Target(const Kymora::Recording& source, bool online) {
    std::vector<Kymora::ChannelInfo> channels;
    for (int c = 0; c < source.ChannelCount(); ++c) channels.push_back(source.Channel(c));
    host = Kymora::RecordingDocument::Make(Kymora::Recording(std::move(channels)));
    host->AttachModuleDocuments();
    ComPtr<ISpikeDocInterface> marker;
    host->ModuleDocuments().at(0)->QueryInterface(ISpikeDocInterface::kIid, marker.OutVoid());
    doc = static_cast<Neuvane::SpikeDoc*>(marker.Get());
    doc->settings->analyzeWhileSampling = online;
  }
  ~Target() { host->CloseModuleDocuments(); }

  ComPtr<Kymora::RecordingDocument> host;
  Neuvane::SpikeDoc* doc = nullptr;  // held by the recording document
};

void BM_OnlineBlock(benchmark::State& state) {
  RegisterClasses();
  const double seconds = static_cast<double>(state.range(0));
  const Kymora::Recording source = std::move(
      Kymora::MakeSyntheticRecording({.records = 1, .recordSeconds = seconds, .rateHz = kRateHz})
          .recording);
  Kymora::SamplingOptions options;
  options.chunkTicks = static_cast<int32_t>(0.1 * kRateHz);
  double onlineSeconds = 0;
  double offlineSeconds = 0;
  double samplingSeconds = 0;
  size_t spikes = 0;
  for (auto _ : state) {
    {
      Target plain(source, false);
      const auto s0 = Clock::now();
      Kymora::RunSampling(*plain.host.Get(), source, options);
      samplingSeconds += std::chrono::duration<double>(Clock::now() - s0).count();
    }
    Target target(source, true);
    const auto t0 = Clock::now();
    const Kymora::SamplingReport report = Kymora::RunSampling(*target.host.Get(), source, options);
    const auto t1 = Clock::now();
    spikes = target.doc->spikeData->SpikeCount();

    const int calc = static_cast<int>(target.doc->spikeData->DetectorCalcs().at(0).index);
    target.host->Engine().Reevaluate(calc);
    const auto t2 = Clock::now();
    target.doc->AnalyzeChannel(0);
    const auto t3 = Clock::now();
    if (report.refused || spikes == 0 || target.doc->spikeData->SpikeCount() != spikes) {
      state.SkipWithError("the online and the offline analysis found different spikes");
      break;
    }
    const double online = std::chrono::duration<double>(t1 - t0).count();
    onlineSeconds += online;
    offlineSeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(online);
  }
  const double iterations = static_cast<double>(state.iterations());
  const double samples = seconds * kRateHz * iterations;
  state.counters["spikes"] = static_cast<double>(spikes);
  state.counters["arrivals"] = seconds * 10.0;
  state.counters["MS/s"] = samples / onlineSeconds / 1e6;
  state.counters["offline_MS/s"] = samples / offlineSeconds / 1e6;
  // What the block costs sampled online, in offline Analyzes of it.
  state.counters["ratio"] = onlineSeconds / offlineSeconds;
  state.counters["analysis_ratio"] = (onlineSeconds - samplingSeconds) / offlineSeconds;
}

BENCHMARK(BM_OnlineBlock)
    ->ArgNames({"seconds"})
    ->Arg(60)
    ->Arg(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
