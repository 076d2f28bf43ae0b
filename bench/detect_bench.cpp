// `kymora detect` end to end on generated EDF files (20 kHz, 1 or 2 channels, about 10
// spikes per second, 10 min to 4 h): the file opened, the module's detector run over channel 1
// through the host's sample sources and block cache, the rows written. Beside it, in the same
// run, the reference: a plain loop that reads the same file with pread and applies the same
// rule. Counters: ratio (detect time / reference time), the maximum resident set size of each
// run in a process of its own (rss_MB, ref_rss_MB), and the spikes found.
//
//   detect_bench --benchmark_counters_tabular=true
// The files are written into $TMPDIR (or /tmp) and removed at the end.
#include <benchmark/benchmark.h>
#include <edflib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "analysis/detection/detector_params.h"
#include "host/framework/host_application.h"
#include "host/framework/host_documents.h"
#include "host/module_loader.h"
#include "host/recording/recording_import.h"
#include "host/spike_detect.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 20000;
constexpr double kThreshold = 0.5;  // mV; spikes stand 1 to 2 mV high over noise of 0.05
constexpr double kPhysicalRange = 10.0;

struct Found {
  int64_t count = 0;
  int64_t tickSum = 0;
  bool operator==(const Found&) const = default;
};

// ---- the files ----

// The folder of the files, removed with them when the benchmark ends.
struct BenchFolder {
  BenchFolder() {
    const char* temp = std::getenv("TMPDIR");
    path = std::filesystem::path(temp && *temp ? temp : "/tmp") /
           ("kymora-detect-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (owner == getpid()) std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
  pid_t owner = getpid();
};

const std::filesystem::path& Folder() {
  static const BenchFolder folder;
  return folder.path;
}

// An EDF+ file of the given minutes at 20 kHz: noise on every channel, spikes of 1 to 2 mV
// at random times, 6 to 14 per second. Empty when the folder has no room.
std::string EdfFile(int minutes, int channels) {
  static std::map<std::pair<int, int>, std::string> made;
  std::string& path = made[{minutes, channels}];
  if (!path.empty()) return path;
  const double bytes = 2.0 * kRate * 60.0 * minutes * channels;
  struct statvfs space {};
  if (statvfs(Folder().c_str(), &space) != 0 ||
      static_cast<double>(space.f_bavail) * space.f_frsize < bytes + 1e9)
    return {};
  const std::string name = (Folder() / (std::to_string(minutes) + "min-" +
                                        std::to_string(channels) + "ch.edf"))
                               .string();
  const int handle = edfopen_file_writeonly(name.c_str(), EDFLIB_FILETYPE_EDFPLUS, channels);
  if (handle < 0) return {};
  for (int c = 0; c < channels; ++c) {
    edf_set_samplefrequency(handle, c, kRate);
    edf_set_physical_maximum(handle, c, kPhysicalRange);
    edf_set_physical_minimum(handle, c, -kPhysicalRange);
    edf_set_digital_maximum(handle, c, 32767);
    edf_set_digital_minimum(handle, c, -32768);
    edf_set_label(handle, c, ("ch" + std::to_string(c + 1)).c_str());
    edf_set_physical_dimension(handle, c, "mV");
  }
  // Noise from a table, read from a random place each second: cheap to make, never periodic
  // in a way the detector could notice.
  std::mt19937 rng(static_cast<uint32_t>(minutes * 10 + channels));
  std::normal_distribution<double> normal(0.0, 0.05);
  const double digitalPerMv = 65535.0 / (2 * kPhysicalRange);
  std::vector<short> noise(1 << 20);
  for (short& n : noise) n = static_cast<short>(std::lround(normal(rng) * digitalPerMv));
  std::uniform_int_distribution<size_t> at(0, noise.size() - kRate);
  std::uniform_int_distribution<int> spikesPerSecond(6, 14);
  std::uniform_int_distribution<int> tick(100, kRate - 100);
  std::uniform_real_distribution<double> height(1.0, 2.0);
  std::vector<short> block(kRate);
  for (int second = 0; second < minutes * 60; ++second) {
    for (int c = 0; c < channels; ++c) {
      std::copy_n(noise.begin() + static_cast<long>(at(rng)), kRate, block.begin());
      for (int s = spikesPerSecond(rng); s > 0; --s) {
        const int start = tick(rng);
        const double h = height(rng);
        for (int i = 0; i < 20; ++i) {
          const double shape = i < 10 ? std::sin(i * M_PI / 10) : -0.4 * std::sin((i - 10) * M_PI / 10);
          block[start + i] = static_cast<short>(
              std::clamp<long>(block[start + i] + std::lround(h * shape * digitalPerMv), -32768, 32767));
        }
      }
      edfwrite_digital_short_samples(handle, block.data());
    }
  }
  if (edfclose_file(handle) != 0) return {};
  path = name;
  return path;
}

// ---- kymora detect, in this process ----

// The module, loaded as the program loads it: beside this program or in $KYMORA_MODULE_PATH.
struct ModuleSession {
  ModuleSession() {
    zeb::RegisterApplicationObject();
    const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
    std::string error;
    loaded = path && loader.Load(*path, error);
    if (loaded) zeb::ConnectClassObjects();
  }
  ~ModuleSession() {
    loader.Shutdown();
    zeb::RevokeApplicationObject();
  }
  kymora::ModuleLoader loader;
  bool loaded = false;
};

bool ModuleLoaded() {
  static ModuleSession session;
  return session.loaded;
}

// Counts what is written and keeps none of it, as a terminal would.
struct CountingBuffer : std::streambuf {
  int overflow(int c) override {
    ++bytes;
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += n;
    return n;
  }
  int64_t bytes = 0;
};

Kymora::DetectSettings Settings() {
  Kymora::DetectSettings settings;
  settings.channel = 1;
  settings.threshold = kThreshold;
  return settings;
}

// What `kymora detect FILE --channel 1 --threshold 0.5` does once the module is loaded: rows
// written as they are found.
Found RunDetect(const std::string& path) {
  Kymora::ImportOptions options;
  options.cache = std::make_shared<Kymora::BlockCache>();
  Kymora::Recording recording = Kymora::LoadRecording(path, options);
  CountingBuffer sink;
  std::ostream out(&sink);
  Kymora::WriteSpikeCsvHeader(out);
  Found found;
  Kymora::DetectSpikes(recording, Settings(), [&](const Kymora::DetectedSpike& spike) {
    Kymora::WriteSpikeCsvRow(out, spike);
    ++found.count;
    found.tickSum += spike.event.tick;
  });
  return found;
}

// ---- the reference ----

int64_t Field(const char* header, int offset, int width) {
  return std::strtoll(std::string(header + offset, static_cast<size_t>(width)).c_str(), nullptr, 10);
}

// The same rule with the same dead time, over channel 1 read with pread, one data record at a
// time, and turned into physical values the way EDFlib does.
Found RunReference(const std::string& path) {
  Found found;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return found;
  char main[256];
  if (pread(fd, main, 256, 0) != 256) return found;
  const int ns = static_cast<int>(Field(main, 252, 4));
  std::vector<char> signals(static_cast<size_t>(ns) * 256);
  if (pread(fd, signals.data(), signals.size(), 256) != static_cast<ssize_t>(signals.size()))
    return found;
  const int64_t records = Field(main, 236, 8);
  const int64_t headerBytes = 256 * (ns + 1);
  int64_t recordBytes = 0;
  for (int i = 0; i < ns; ++i) recordBytes += 2 * Field(signals.data(), ns * 216 + i * 8, 8);
  const int64_t perRecord = Field(signals.data(), ns * 216, 8);
  const double physMin = std::strtod(std::string(signals.data() + ns * 104, 8).c_str(), nullptr);
  const double physMax = std::strtod(std::string(signals.data() + ns * 112, 8).c_str(), nullptr);
  const int64_t digMin = Field(signals.data(), ns * 120, 8);
  const int64_t digMax = Field(signals.data(), ns * 128, 8);
  const double bitValue = (physMax - physMin) / static_cast<double>(digMax - digMin);
  const double offset = physMax / bitValue - static_cast<double>(digMax);

  Neuvane::DetEx_EventDetectorParams params;
  params.pretriggerTime = Settings().pretrigger;
  params.totalTriggerTime = Settings().total;
  params.secondsPerTick = 1.0 / static_cast<double>(perRecord);
  params.ComputeTickCounts();
  const int64_t pre = params.pretriggerTicks;
  const int64_t total = params.totalTicks;
  const int64_t n = records * perRecord;
  const float height = static_cast<float>(kThreshold);

  std::vector<int16_t> raw(static_cast<size_t>(perRecord));
  int level = 0;
  int64_t skipTo = -1;  // the window's last tick, whose sample sets the level again
  int64_t t = 0;
  for (int64_t r = 0; r < records; ++r) {
    const size_t bytes = static_cast<size_t>(perRecord) * 2;
    if (pread(fd, raw.data(), bytes, headerBytes + r * recordBytes) != static_cast<ssize_t>(bytes))
      break;
    for (int64_t i = 0; i < perRecord; ++i, ++t) {
      const float x = static_cast<float>(bitValue * (offset + static_cast<double>(raw[i])));
      if (t < skipTo) continue;
      const bool above = x >= height;
      if (t == skipTo || !(above && level == 2)) {
        level = above ? 1 : 2;
        continue;
      }
      const int64_t have = std::min(t, pre) + 1;
      const int64_t end = have >= total ? t : t + (total - have);
      if (end >= n) {
        close(fd);
        return found;
      }
      ++found.count;
      found.tickSum += t;
      level = 1;
      skipTo = end;
    }
  }
  close(fd);
  return found;
}

// ---- one run in a process of its own, for its resident set ----

struct ChildResult {
  double rssMb = 0.0;
  Found found;
};

// Runs this program again with "--child detect|reference FILE" and reads what it printed.
ChildResult RunInChild(const std::string& what, const std::string& path) {
  ChildResult result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string flag = "--child";
  std::vector<char*> argv = {self.data(), flag.data(), const_cast<char*>(what.c_str()),
                             const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipeEnds[0]);
  if (spawned != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  long long rssKb = 0, count = 0, tickSum = 0;
  if (std::sscanf(text.c_str(), "%lld %lld %lld", &rssKb, &count, &tickSum) == 3) {
    result.rssMb = static_cast<double>(rssKb) / 1024.0;
    result.found = Found{count, tickSum};
  }
  return result;
}

int ChildMain(const std::string& what, const std::string& path) {
  Found found;
  if (what == "detect") {
    if (!ModuleLoaded()) return 1;
    found = RunDetect(path);
  } else {
    found = RunReference(path);
  }
  // The high-water mark of this program's own memory: getrusage would report the parent's,
  // which a spawned process inherits across exec.
  long long rssKb = 0;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmHWM: %lld kB", &rssKb) == 1) break;
    std::fclose(status);
  }
  std::printf("%lld %lld %lld\n", rssKb, static_cast<long long>(found.count),
              static_cast<long long>(found.tickSum));
  return 0;
}

void BM_KymoraDetect(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  if (!ModuleLoaded()) {
    state.SkipWithError("libneuvane.so not found beside the benchmark");
    return;
  }
  const std::string path = EdfFile(minutes, channels);
  if (path.empty()) {
    state.SkipWithError("the file could not be written (not enough room?)");
    return;
  }
  double detectSeconds = 0.0;
  double referenceSeconds = 0.0;
  Found found;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    found = RunDetect(path);
    const auto t1 = Clock::now();
    const Found reference = RunReference(path);
    const auto t2 = Clock::now();
    if (!(found == reference) || found.count == 0) {
      state.SkipWithError("kymora detect and the reference found different spikes");
      return;
    }
    const double d = std::chrono::duration<double>(t1 - t0).count();
    detectSeconds += d;
    referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(d);
  }
  const ChildResult detectChild = RunInChild("detect", path);
  const ChildResult referenceChild = RunInChild("reference", path);
  if (!(detectChild.found == found) || !(referenceChild.found == found)) {
    state.SkipWithError("a run in a process of its own found other spikes");
    return;
  }
  state.counters["spikes"] = static_cast<double>(found.count);
  state.counters["ref_ms"] = referenceSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = detectSeconds / referenceSeconds;
  state.counters["rss_MB"] = detectChild.rssMb;
  state.counters["ref_rss_MB"] = referenceChild.rssMb;
  state.SetLabel(std::to_string(minutes) + " min, " + std::to_string(channels) + " channel" +
                 (channels > 1 ? "s" : ""));
}

BENCHMARK(BM_KymoraDetect)
    ->ArgNames({"minutes", "channels"})
    ->ArgsProduct({{10, 60, 240}, {1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return ChildMain(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
