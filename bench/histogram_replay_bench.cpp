// The views' replay. The histogram views: 10^6 spikes of four units over 50 blocks, with a
// stimulus about every second and reference events at 10 Hz, fed to a view with a pane per unit
// as the analysis document replays its store (block starts and ends, stimuli before a spike at
// their position, reference events after it). Each view's time is reported beside a plain loop
// that bins the same values (every count the view made, at its bin's centre, in a shuffled
// order) into one vector per pane with their sum and sum of squares, in the same run: counter
// vs_plain_binning is the view's time over the loop's.
//
// The Discriminator takes no replay: it reads the store whenever it is refreshed. Over 10^6
// stored spikes (four clusters in 50 records) it is opened through the host, refreshed and
// painted into pixels, beside a plain loop that maps the same points (each spike's height and
// width, and every sample of its waveform) to the pixels of the same plots: counter
// vs_plain_mapping.
//
//   histogram_replay_bench --benchmark_counters_tabular=true
//
// A histogram view is one line of kViews: its class and the paging it replays with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "analysis/detection/spike_event.h"
#include "analysis/spike_doc.h"
#include "analysis/spike_doc_class.h"
#include "framework/view_base.h"
#include "host/axis_factory.h"
#include "host/calc_objects.h"
#include "host/framework/host_application.h"
#include "host/framework/host_documents.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "host/progress_display.h"
#include "host/recording_document.h"
#include "platform/com/library.h"
#include "platform/gdi/display_surface.h"
#include "resources/module_strings.h"
#include "sdk/si_prefix.h"
#include "views/analysis_event.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"
#include "views/discriminator/scatter_plot.h"
#include "views/discriminator/spike_plot.h"
#include "views/histogram_pane.h"
#include "views/unit_colour_palette.h"

namespace {

using Clock = std::chrono::steady_clock;
using Neuvane::AnalysisEvent;
using Neuvane::AnalysisView;

constexpr int kUnits = 4;
constexpr int kBlocks = 50;
constexpr int kSpikesPerUnitAndBlock = 5000;  // 4 x 5,000 x 50 = 10^6 spikes
constexpr double kRateHz = 10.0;
constexpr double kReferenceRateHz = 10.0;
constexpr double kSecondsPerTick = 5e-5;

// The replayed stream, made once: positions on a 20 kHz tick grid, as the store holds them.
const std::vector<AnalysisEvent>& Stream() {
  static const std::vector<AnalysisEvent> stream = [] {
    std::mt19937_64 rng(20261221);
    std::exponential_distribution<double> interval(kRateHz);
    std::exponential_distribution<double> referenceInterval(kReferenceRateHz);
    std::uniform_real_distribution<double> stimulusInterval(0.8, 1.2);
    std::normal_distribution<double> height(0.0, 0.05);
    std::vector<AnalysisEvent> events;
    const auto event = [](int32_t kind, int32_t block, int64_t tick, int32_t unit = -1) {
      AnalysisEvent e;
      e.kind = kind;
      e.block = block;
      e.time = static_cast<double>(tick) * kSecondsPerTick;
      e.unit = unit;
      return e;
    };
    for (int32_t b = 0; b < kBlocks; ++b) {
      struct Spike {
        int64_t tick;
        int32_t unit;
        double height;
      };
      std::vector<Spike> spikes;
      for (int32_t u = 0; u < kUnits; ++u) {
        double t = 0.0;
        for (int i = 0; i < kSpikesPerUnitAndBlock; ++i) {
          t += interval(rng);
          spikes.push_back({std::llround(t / kSecondsPerTick), u, 0.2 * (u + 1) + height(rng)});
        }
      }
      std::sort(spikes.begin(), spikes.end(),
                [](const Spike& a, const Spike& b) { return a.tick < b.tick; });
      const int64_t last = spikes.back().tick;
      std::vector<int64_t> stimuli, references;
      for (double t = stimulusInterval(rng); t / kSecondsPerTick < last; t += stimulusInterval(rng))
        stimuli.push_back(std::llround(t / kSecondsPerTick));
      for (double t = referenceInterval(rng); t / kSecondsPerTick < last;
           t += referenceInterval(rng))
        references.push_back(std::llround(t / kSecondsPerTick));
      events.push_back(event(Neuvane::kAnalysisBlockStart, b, spikes.front().tick));
      size_t i = 0, j = 0;
      for (const Spike& s : spikes) {
        for (; i < stimuli.size() && stimuli[i] <= s.tick; ++i)
          events.push_back(event(Neuvane::kAnalysisStimulus, b, stimuli[i]));
        AnalysisEvent spike = event(Neuvane::kAnalysisSpike, b, s.tick, s.unit);
        spike.height = s.height;
        events.push_back(spike);
        for (; j < references.size() && references[j] <= s.tick; ++j)
          events.push_back(event(Neuvane::kAnalysisReference, b, references[j]));
      }
      events.push_back(event(Neuvane::kAnalysisBlockEnd, b, last));
    }
    return events;
  }();
  return stream;
}

// A view without window or document, as the document's tests drive views, with its paging.
template <class V>
class Bare : public V {
 public:
  Bare(int32_t mode, int32_t perPage) {
    this->paging_.mode = mode;
    this->paging_.blocksPerPage = perPage;
    this->paging_.sweepsPerPage = perPage;
  }
};

struct ViewCase {
  const char* name;
  std::function<std::unique_ptr<AnalysisView>()> make;
};

template <class V>
ViewCase Case(const char* name, int32_t mode, int32_t perPage = 1) {
  return {name, [=] { return std::unique_ptr<AnalysisView>(new Bare<V>(mode, perPage)); }};
}

// The views, each with the paging it replays with. Another view is one more line.
const ViewCase kViews[] = {
    Case<Neuvane::AmplitudeHistogramView>("Amplitude", Neuvane::kNoPaging),
    Case<Neuvane::InterSpikeIntervalView>("InterspikeInterval", Neuvane::kNoPaging),
    Case<Neuvane::RateMeterView>("RateMeter", Neuvane::kPagingByBlocks, 1),
    Case<Neuvane::PSTHView>("PSTH", Neuvane::kPagingByStimulus, 1000),
    Case<Neuvane::AutoCorrelationView>("Autocorrelation", Neuvane::kNoPaging),
    Case<Neuvane::CrossCorrelationView>("CrossCorrelation", Neuvane::kNoPaging),
};

std::unique_ptr<AnalysisView> Prepared(const ViewCase& c) {
  std::unique_ptr<AnalysisView> view = c.make();
  for (uint32_t u = 0; u < kUnits; ++u) view->AddUnitPane(u, nullptr);
  // What the panes' window set-up does: the view's width, the axis (a correlation's window).
  view->SetBinWidth(view->BinWidth());
  for (Neuvane::HistogramPane* pane : view->Panes()) pane->SetupXAxis();
  return view;
}

// Seconds for one replay into the view, as the document sends it.
double Replay(AnalysisView& view) {
  const auto t0 = Clock::now();
  view.ClearAnalysis(false);
  for (const AnalysisEvent& e : Stream()) {
    view.OnAnalysisEvent(e);
    if (e.kind == Neuvane::kAnalysisSpike)
      view.OnSpike(static_cast<uint32_t>(e.unit), e);
    else if (e.kind == Neuvane::kAnalysisReference)
      view.OnSpike(Neuvane::kReferenceUnitKey, e);
  }
  view.UpdateDisplay();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The values a replay binned: per pane, every count at its bin's centre, shuffled.
struct PaneValues {
  double gridStart = 0.0;
  double width = 1.0;
  std::vector<double> values;
};
std::vector<PaneValues> BinnedValues(const AnalysisView& view) {
  std::mt19937_64 rng(7);
  std::vector<PaneValues> panes;
  for (const Neuvane::HistogramPane* pane : view.Panes()) {
    PaneValues p{pane->GridStart(), pane->BinWidth(), {}};
    for (const std::vector<float>& page : pane->Pages())
      for (size_t k = 0; k < page.size(); ++k)
        p.values.insert(p.values.end(), static_cast<size_t>(page[k]),
                        p.gridStart + (static_cast<double>(k) + 0.5) * p.width);
    std::shuffle(p.values.begin(), p.values.end(), rng);
    panes.push_back(std::move(p));
  }
  return panes;
}

// Seconds for the plain loop: each value into bin floor((v - start) / w) of a growing vector,
// with its sum and sum of squares.
double PlainBinning(const std::vector<PaneValues>& panes, size_t& binned) {
  const auto t0 = Clock::now();
  binned = 0;
  for (const PaneValues& p : panes) {
    std::vector<float> counts;
    double sum = 0.0, squares = 0.0;
    for (const double v : p.values) {
      const double bin = std::floor((v - p.gridStart) / p.width);
      if (!(bin >= 0.0)) continue;
      const auto k = static_cast<size_t>(bin);
      if (k >= counts.size()) counts.resize(k + 1, 0.0f);
      counts[k] += 1.0f;
      sum += v;
      squares += v * v;
    }
    binned += p.values.size();
    benchmark::DoNotOptimize(counts.data());
    benchmark::DoNotOptimize(sum + squares);
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_Replay(benchmark::State& state, const ViewCase* c) {
  std::unique_ptr<AnalysisView> view = Prepared(*c);
  Replay(*view);
  const std::vector<PaneValues> values = BinnedValues(*view);
  double seconds = 0.0, reference = 0.0;
  size_t binned = 0;
  for (auto _ : state) {
    seconds += Replay(*view);
    reference += PlainBinning(values, binned);
  }
  state.counters["vs_plain_binning"] = seconds / reference;
  state.counters["values_binned"] = static_cast<double>(binned);
  state.counters["pages"] = view->PageCount();
  state.counters["replay_ms"] = 1e3 * seconds / static_cast<double>(state.iterations());
}

const bool kRegistered = [] {
  for (const ViewCase& c : kViews)
    benchmark::RegisterBenchmark((std::string("BM_Replay/") + c.name).c_str(), BM_Replay, &c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  return true;
}();

// ---- the Discriminator ----

constexpr int kStoredRecords = 50;
constexpr int kSpikesPerRecord = 20000;  // 50 x 20,000 = 10^6 spikes
constexpr int kSpikeSpacing = 8;         // ticks; the 4 ms windows overlap
constexpr int kFirstSpikeTick = 40;
constexpr int32_t kPreTicks = 20;        // 1 ms before the trigger, as the defaults have it
constexpr int32_t kWindowTicks = 80;     // 4 ms in all
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 500;

// The framework with the module's document class, the host's calculation classes, axes,
// application object and a quiet progress display, and the Discriminator's view class, once.
uint32_t RegisterDiscriminator() {
  using ViewClass = ZEBOwlDocViewClass<ZEBOwlDocView<Neuvane::DiscriminatorViewEx>>;
  static constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");
  static const bool registered = [] {
    static kymora::ModuleLoader framework;  // registers the framework's class object
    ComPtr<IZEBObjectFactory> factory;
    ComPtr<IMsgIdService> ids;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
    const HMODULE self =
        platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&RegisterDiscriminator));
    RegisterModuleStrings(self);
    static Neuvane::SpikeDocClass* const documentClass = Neuvane::CreateSpikeDocClass().Detach();
    factory->RegisterClassObject(static_cast<ICustomDocClass*>(documentClass));
    Kymora::RegisterCalculationClasses(factory.Get(), ids.Get());
    Kymora::RegisterAxisFactory(factory.Get(), ids.Get());
    zeb::RegisterApplicationObject();
    Kymora::ProgressDisplayOptions quiet;
    quiet.draw = false;
    factory->RegisterClassObject(
        Kymora::ProgressDisplay::Make(Kymora::ProgressTypeId(ids.Get()), quiet).Get());
    static TModule module(nullptr, self, false);
    static ViewClass* const viewClass = new ViewClass(&module, &kViewCategory, 1, nullptr);
    viewClass->AddRef();
    factory->RegisterClassObject(static_cast<IDocViewClass*>(viewClass));
    return true;
  }();
  (void)registered;
  return MsgIdClass<Neuvane::DiscriminatorViewEx::kViewGuid, 1>::Id();
}

// The recording's samples, kept for the plain loop: a ripple of period 8 ticks, so that every
// window has the same biphasic look.
std::vector<std::vector<float>> StoredSamples() {
  std::vector<std::vector<float>> records;
  const size_t ticks = kFirstSpikeTick + size_t{kSpikesPerRecord} * kSpikeSpacing + kWindowTicks;
  for (int r = 0; r < kStoredRecords; ++r) {
    std::vector<float> samples(ticks);
    for (size_t i = 0; i < ticks; ++i)
      samples[i] = static_cast<float>(0.0004 * std::sin(0.785398 * static_cast<double>(i + r)));
    records.push_back(std::move(samples));
  }
  return records;
}

struct StoredDiscriminator {
  StoredDiscriminator() : samples(StoredSamples()) {
    const uint32_t typeId = RegisterDiscriminator();
    Kymora::Recording recording({{"Electrode", "V", kSIPrefixMilli}});
    for (const std::vector<float>& record : samples)
      recording.AddRecord({kSecondsPerTick, 0.0}, {record});
    host = Kymora::RecordingDocument::Make(std::move(recording));
    host->AttachModuleDocuments();
    document = host->ModuleDocuments().at(0);
    ComPtr<ISpikeDocInterface> marker;
    document->QueryInterface(ISpikeDocInterface::kIid, marker.OutVoid());
    doc = static_cast<Neuvane::SpikeDoc*>(marker.Get());
    doc->RecordOf(0).analysed = true;
    // Four clusters in height and width, in their units' colours.
    std::mt19937_64 rng(20261222);
    std::normal_distribution<double> spread(0.0, 1.0);
    const Neuvane::UnitColourPalette& palette = Neuvane::UnitColourPalette::Current();
    for (int r = 0; r < kStoredRecords; ++r) {
      for (int k = 0; k < kSpikesPerRecord; ++k) {
        Neuvane::SpikeEvent event;
        const int unit = (k * 7 + r) % 4;
        event.tick = kFirstSpikeTick + kSpikeSpacing * k;
        event.height = 0.0004 * (unit + 1) + 0.00004 * spread(rng);
        event.width = 0.0003 * (unit + 1) + 0.00002 * spread(rng);
        event.unit = unit;
        event.colour = palette.UnitColour(unit);
        doc->spikeData->AddSpike(r, event);
      }
    }
    platform::SetDisplayDrawing(platform::DisplayDrawing::kPixels);
    zeb::OpenView(document, typeId);
    const std::vector<HWND> frames = zeb::ViewFrames(document);
    view = frames.empty() ? nullptr
                          : dynamic_cast<Neuvane::DiscriminatorViewEx*>(
                                GetWindowPtr(GetWindow(frames.back(), GW_CHILD)));
    if (!view) return;
    ShowWindow(frames.back(), SW_SHOWNORMAL);
    RECT outer{}, client{};
    GetWindowRect(view->GetHandle(), &outer);
    GetClientRect(view->GetHandle(), &client);
    view->MoveWindow(0, 0, kViewWidth + (outer.right - outer.left) - client.right,
                     kViewHeight + (outer.bottom - outer.top) - client.bottom, true);
  }
  ~StoredDiscriminator() {
    if (document) zeb::CloseViews(document);
    if (host) host->CloseModuleDocuments();
  }

  std::vector<std::vector<float>> samples;
  ComPtr<Kymora::RecordingDocument> host;
  IUnknown* document = nullptr;
  Neuvane::SpikeDoc* doc = nullptr;
  Neuvane::DiscriminatorViewEx* view = nullptr;  // a child of its frame
};

// Seconds for one refresh of the view and its painting: what the document asks after every
// analysis, selection or unit edit.
double RefreshAndPaint(Neuvane::DiscriminatorViewEx& view) {
  const auto t0 = Clock::now();
  view.UpdateDisplay();
  RedrawWindow(view.GetHandle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A plot's mapping from data to pixels, as its drawer has it on the screen.
struct PlotMapping {
  AxisTransform x;
  AxisTransform y;
  TRect plot;
};
PlotMapping MappingOf(MGraph1::Graph2DDrawer& drawer) {
  PlotMapping m{*drawer.DomainPixelTransform(), *drawer.RangePixelTransform(), {}};
  drawer.GetPlotRect(m.plot, drawer.clientRect);
  return m;
}

// Seconds for the plain loop: every spike's (width, height) to a pixel of the scatter plot,
// and every sample of its waveform, read from memory, to a pixel of the spike plot, each
// pixel inside marked in a byte image of the plot. points counts what it mapped.
double PlainMapping(const StoredDiscriminator& d, const PlotMapping& scatter,
                    const PlotMapping& traces, size_t& points) {
  const auto t0 = Clock::now();
  std::vector<uint8_t> scatterImage(size_t(scatter.plot.Width()) * size_t(scatter.plot.Height()));
  std::vector<uint8_t> traceImage(size_t(traces.plot.Width()) * size_t(traces.plot.Height()));
  const auto mark = [](std::vector<uint8_t>& image, const TRect& plot, int x, int y) {
    if (x >= plot.left && x < plot.right && y >= plot.top && y < plot.bottom)
      image[size_t(y - plot.top) * size_t(plot.Width()) + size_t(x - plot.left)] = 1;
  };
  const std::span<const float> heights = d.doc->spikeData->Heights();
  const std::span<const float> widths = d.doc->spikeData->Widths();
  const std::span<const TickPosition> positions = d.doc->spikeData->Positions();
  points = 0;
  for (size_t k = 0; k < heights.size(); ++k) {
    mark(scatterImage, scatter.plot, AxisPixel(scatter.x, widths[k], scatter.plot.left),
         AxisPixel(scatter.y, heights[k], scatter.plot.top));
    const TickPosition at = positions[k];
    const float* window = d.samples[size_t(at.record)].data() + (at.tick - kPreTicks);
    for (int32_t i = 0; i < kWindowTicks; ++i)
      mark(traceImage, traces.plot,
           AxisPixel(traces.x, (i - kPreTicks) * kSecondsPerTick, traces.plot.left),
           AxisPixel(traces.y, window[i], traces.plot.top));
    points += 1 + kWindowTicks;
  }
  benchmark::DoNotOptimize(scatterImage.data());
  benchmark::DoNotOptimize(traceImage.data());
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_Discriminator(benchmark::State& state) {
  StoredDiscriminator d;
  if (!d.view) {
    state.SkipWithError("the host opened no Discriminator");
    return;
  }
  // The first refresh makes the spike plot's tracers: one per stored spike.
  RefreshAndPaint(*d.view);
  const PlotMapping scatter = MappingOf(*d.view->Scatter()->GraphWindow());
  const PlotMapping traces = MappingOf(*d.view->Spikes()->GraphWindow());
  double seconds = 0.0, reference = 0.0;
  size_t points = 0;
  for (auto _ : state) {
    seconds += RefreshAndPaint(*d.view);
    reference += PlainMapping(d, scatter, traces, points);
  }
  state.counters["vs_plain_mapping"] = seconds / reference;
  state.counters["spikes"] = static_cast<double>(d.doc->spikeData->SpikeCount());
  state.counters["points_mapped"] = static_cast<double>(points);
  state.counters["refresh_ms"] = 1e3 * seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_Discriminator)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
