/*
 * Converts the detector's settings between parameter text and fields, then derives what a
 * detection run needs from them. Reading tolerates short or malformed text, and it settles the
 * range limits before storing them. Set-up comes later and depends on secondsPerTick and
 * hostContext already being filled in. The tick counts are derived values, so a change to either
 * time or to the interval has no effect on them until they are computed again.
 */
#include "analysis/detection/detector_params.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <locale>
#include <memory>
#include <ostream>
#include <string>

#include "foundation/text_stream.h"

namespace Neuvane {
namespace {

template <class T>
void PutNumber(std::wostream& out, T value) {
  // Shortest text that reads back to the same value, independent of the stream's locale.
  char buffer[64];
  // The longest shortest-form double takes 24 characters, so the buffer cannot run out.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  for (const char* p = buffer; p != result.ptr; ++p) out.put(static_cast<wchar_t>(*p));
}

// A limit from the text; `unreadable` when there is none to read.
int32_t ReadLimit(std::wistream& in, int32_t unreadable) {
  // Reading through double lets a limit such as 1e3 or 3000000000 parse; the latter is clamped.
  // After a failed read the stream stays failed, so each later limit takes its own default.
  double x = 0.0;
  if (!(in >> x) || std::isnan(x)) return unreadable;
  return RoundLimit(x);
}

// A negative field means open on that side, and each field is treated alone: an end of {5, -1}
// becomes {5, INT32_MAX}.
void NormaliseLimits(TickPosition& start, TickPosition& end) {
  if (start.record < 0) start.record = 0;
  if (start.tick < 0) start.tick = 0;
  if (end.record < 0) end.record = INT32_MAX;
  if (end.tick < 0) end.tick = INT32_MAX;
}

}  // namespace

double UsableSecondsPerTick(double secondsPerTick) {
  return std::isfinite(secondsPerTick) && secondsPerTick > 0.0 ? secondsPerTick : 0.0;
}

int32_t TimeToTicks(double seconds, double secondsPerTick) {
  const double interval = UsableSecondsPerTick(secondsPerTick);
  if (interval == 0.0) return 0;
  // With 0.00002 s per tick, 0.001 s gives about 50.5, which truncates to 50; the added half also
  // absorbs a quotient that falls just under 50.
  const double ticks = seconds / interval + 0.5;
  // Also catches NaN; the bound is checked before the conversion, which would be undefined.
  if (!(ticks >= 0.0)) return 0;
  if (ticks >= static_cast<double>(kMaxWindowTicks)) return kMaxWindowTicks;
  return static_cast<int32_t>(ticks);
}

// The cast truncates towards zero, so 2.5 gives 3 and -2.5 gives -3. NaN passes both bounds and
// must be excluded by the caller, as ReadLimit does.
int32_t RoundLimit(double x) {
  const double y = x > 0.0 ? x + 0.5 : x - 0.5;
  if (y >= 2147483648.0) return INT32_MAX;
  if (y <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(y);
}

DetEx_EventDetectorParams::DetEx_EventDetectorParams(const DetEx_EventDetectorParams& other)
    : EEH2::ParamsBase() {
  CopyValues(other);
}

DetEx_EventDetectorParams& DetEx_EventDetectorParams::operator=(
    const DetEx_EventDetectorParams& other) {
  if (this != &other) CopyValues(other);
  return *this;
}

// A new value field must be added here by hand. An assigned-to object keeps its own readers, so
// the copied sourceCount says nothing about how many it holds.
void DetEx_EventDetectorParams::CopyValues(const DetEx_EventDetectorParams& other) {
  rangeStart = other.rangeStart;
  rangeEnd = other.rangeEnd;
  tickSource = other.tickSource;
  sourceCount = other.sourceCount;
  secondsPerTick = other.secondsPerTick;
  record = other.record;
  hostContext = other.hostContext;
  height = other.height;
  pretriggerTime = other.pretriggerTime;
  totalTriggerTime = other.totalTriggerTime;
  pretriggerTicks = other.pretriggerTicks;
  totalTicks = other.totalTicks;
  sourceChannelIndex = other.sourceChannelIndex;
  discriminationMode = other.discriminationMode;
  signalMode = other.signalMode;
  spikeStore = other.spikeStore;
}

// Fields the text does not reach keep their earlier values, whereas missing limits fall back to
// the open range.
void DetEx_EventDetectorParams::Read(std::wistream& in) {
  std::wstring word;
  in >> word;
  in >> tickSource;
  in >> height >> pretriggerTime >> totalTriggerTime;
  in >> sourceChannelIndex >> discriminationMode >> signalMode;
  TickPosition start{0, 0};
  TickPosition end{0, 0};
  start.record = ReadLimit(in, 0);
  start.tick = ReadLimit(in, 0);
  end.record = ReadLimit(in, INT32_MAX);
  end.tick = ReadLimit(in, INT32_MAX);
  NormaliseLimits(start, end);
  // Four zeros stand for no limits. Because negatives were normalised first, "-1 -1 0 0" counts as
  // well.
  if (start.record == 0 && start.tick == 0 && end.record == 0 && end.tick == 0) {
    start = kNoLimitStart;
    end = kNoLimitEnd;
  }
  NormaliseLimits(start, end);
  rangeStart = start;
  rangeEnd = end;
}

// Read expects two more items in front, so this output cannot be fed back unchanged: Height would
// land in the skipped word.
void DetEx_EventDetectorParams::Write(std::wostream& out) const {
  PutNumber(out, height);
  out.put(L' ');
  PutNumber(out, pretriggerTime);
  out.put(L' ');
  PutNumber(out, totalTriggerTime);
  for (const int32_t v : {sourceChannelIndex, discriminationMode, signalMode, rangeStart.record,
                          rangeStart.tick, rangeEnd.record, rangeEnd.tick}) {
    out.put(L' ');
    PutNumber(out, v);
  }
}

void DetEx_EventDetectorParams::ReadText(const QMK::String& text) {
  rangeStart = kNoLimitStart;
  rangeEnd = kNoLimitEnd;
  QMK::basic_istrstream in(text.CStr(), static_cast<std::streamsize>(text.Length()));
  in.imbue(std::locale::classic());
  Read(in);
}

QMK::String DetEx_EventDetectorParams::WriteText() const {
  QMK::OStringStream out;
  out.imbue(std::locale::classic());
  Write(out);
  return out.str();
}

void DetEx_EventDetectorParams::ComputeTickCounts() {
  pretriggerTicks = TimeToTicks(pretriggerTime, secondsPerTick);
  totalTicks = TimeToTicks(totalTriggerTime, secondsPerTick);
}

void DetEx_EventDetectorParams::SetupSources(uint32_t count, IUnknown* const* sourceObjects) {
  // Only the first source is read; a source without float samples still gets a reader.
  if (count > 0 && sourceObjects) {
    // The unique_ptr keeps ownership until Add has returned, so an exception there does not leak
    // the reader; after release the array alone owns it.
    auto reader = std::make_unique<EEH::FloatExWrapper>(sourceObjects[0]);
    sources.Add(reader.get());
    reader.release();
  }
  ComputeTickCounts();
  spikeStore = FindSpikeStore(hostContext);
}

}  // namespace Neuvane
