/*
 * Filters spike events by unit number and hands the matching ones on in a shorter event form.
 * Setup must supply a source before Next or FindEvent can work; SetParameters chooses the unit.
 * Both reading paths go through ReadSpikes, which refills the shared buffer spikes_, and then test
 * each spike with UnitAt. Next converts the matches with SelectorEvent, while FindEvent only moves
 * the source, so that a following Next starts at the found spike. Position, timing and seeking are
 * left to the source.
 */
#include "analysis/detection/unit_selector.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <istream>
#include <locale>
#include <ostream>

#include "foundation/text_stream.h"

namespace Neuvane {
namespace {

// FieldAt and SelectorEvent copy raw bytes to and from integers and floats, so the host's byte
// order has to be that of the events.
static_assert(std::endian::native == std::endian::little, "event bytes are little-endian");

// One table: the alias first, then the parameter names.
constexpr std::u16string_view kSelectorNames[] = {u"UnitSelector", u"Event Source", u"Calc Index"};

constexpr CalcEnums::ParamInfo kSelectorParams[] = {
    {kSelectorNames[1], 0, 0, kSelectorParamFlags},
    {kSelectorNames[2], 0, 2147483647, kSelectorParamFlags},
};

constexpr CalcEnums::NumericParamsTable kSelectorNumericParams{
    std::span<const std::u16string_view>(kSelectorNames, 1),
    kSelectorParams,
    {1, 0, 0x40000000},
    0x40000000u};

// The most spike events one call reads from the source, so that a huge output buffer does
// not make a huge reading buffer; a call may answer fewer events than fit anyway.
constexpr int32_t kMaxSpikesPerRead = 4096;

// Copies instead of casting the pointer, because a field inside a byte buffer need not be aligned
// for T. The caller must make sure that offset + sizeof(T) bytes are there.
template <class T>
T FieldAt(const uint8_t* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

}  // namespace

constinit CalcEnums::CalcEnumDescriptor unitSelectorDescriptor{
    kUnitSelectorFunctionName, kUnitSelectorDescription, kUnitSelectorClassFlags,
    &kUnitSelectorClassGuid,   kUnitSelectorClassIndex,  0};

std::array<uint8_t, kSelectorEventSize> SelectorEvent(
    std::span<const uint8_t, SpikeEvent::kSize> spike) {
  const auto tick = FieldAt<int32_t>(spike.data(), 0);
  const auto fraction = FieldAt<float>(spike.data(), 4);
  // The sum is formed in double, which holds every int32 exactly; float would lose whole ticks
  // above 2^24.
  const double exact = static_cast<double>(tick) + static_cast<double>(fraction);
  // Tick 100 with fraction 0.75 gives 101.25 here, so the rounded tick is 101 and the residual
  // 100.75 - 101 = -0.25. A NaN fraction keeps the spike's tick, since converting NaN to an
  // integer is undefined.
  const double halfUp = exact + 0.5;
  // Truncated toward zero; a foreign fraction must not push the tick out of int32.
  const int32_t rounded =
      std::isnan(halfUp) ? tick
                         : static_cast<int32_t>(std::clamp(halfUp, static_cast<double>(INT32_MIN),
                                                           static_cast<double>(INT32_MAX)));
  const auto residual = static_cast<float>(exact - rounded);
  std::array<uint8_t, kSelectorEventSize> out{};
  std::memcpy(out.data(), &rounded, 4);
  std::memcpy(out.data() + 4, &residual, 4);
  std::memcpy(out.data() + 8, spike.data() + 8, 8);
  return out;
}

namespace Enum {

using CalcEnums::GuardCall;

const CalcEnums::NumericParamsTable& Selector::NumericParams() { return kSelectorNumericParams; }

Selector::Selector(const Selector& other, CopyKind kind)
    : CalcEnumEventBase(other, kind), unitId_(other.unitId_) {
  // The reading buffer is not copied in either case: each read fills it anew.
  if (kind == CopyKind::kAggregated) source_ = other.source_;
}

HRESULT Selector::SetParameters(IQMKString* text, int32_t* flags) {
  if (flags) *flags = kSelectorFlagsAfterSetParameters;
  return GuardCall([&] {
    const QMK::String s(text);
    // The classic locale keeps the number format independent of the user's settings, matching what
    // GetParameters writes. Reading stops at the first character that can't continue the integer,
    // and a number too large for int32 counts as a failed read.
    QMK::basic_istrstream in(s.CStr(), static_cast<std::streamsize>(s.Length()));
    in.imbue(std::locale::classic());
    // Text without an integer leaves the unit as it was.
    int32_t unit = 0;
    if (in >> unit) unitId_ = unit;
    return S_OK;
  });
}

HRESULT Selector::GetParameters(IQMKString** text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  return GuardCall([&] {
    QMK::OStringStream out;
    out.imbue(std::locale::classic());
    out << unitId_;
    *text = out.str().AddRefRep();
    return S_OK;
  });
}

HRESULT Selector::Setup(int32_t, uint32_t sourceCount, IUnknown** sources, void*, double, int32_t) {
  // The old source goes first, so a failed Setup leaves the selector without one: Next then
  // answers E_UNEXPECTED and Seek S_FALSE. Only the first source is looked at.
  source_.Reset();
  if (sourceCount == 0 || !sources || !sources[0]) return E_FAIL;
  ComPtr<IEnumEventEx> source;
  if (FAILED(sources[0]->QueryInterface(IEnumEventEx::kIid, source.OutVoid())) || !source)
    return E_FAIL;
  source_ = std::move(source);
  return S_OK;
}

HRESULT Selector::Seek(int32_t tick) {
  if (!source_) return S_FALSE;
  // Seeking belongs to ICalcEnum, which an event source need not offer; S_FALSE then says that
  // nothing was moved.
  if (ComPtr<ICalcEnum> calc = source_.As<ICalcEnum>()) return calc->Seek(tick);
  return S_FALSE;
}

HRESULT Selector::ReleaseSources() {
  source_.Reset();
  return S_OK;
}

HRESULT Selector::GetSampleInfo(double* secondsPerTick, IUnknown** units) {
  if (!source_) return S_FALSE;
  if (ComPtr<ICalcEnum> calc = source_.As<ICalcEnum>())
    return calc->GetSampleInfo(secondsPerTick, units);
  return S_FALSE;
}

HRESULT Selector::GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) {
  if (!source_) return E_UNEXPECTED;
  return source_->GetTimingInfo(record, a, b);
}

int32_t Selector::UnitAt(size_t i) const {
  return FieldAt<int32_t>(spikes_.data() + i * SpikeEvent::kSize, 32);
}

HRESULT Selector::ReadSpikes(int32_t n, int32_t endTick, int32_t& got, int32_t* position) {
  n = std::clamp(n, 0, kMaxSpikesPerRead);
  const size_t request = static_cast<size_t>(n) * SpikeEvent::kSize;
  // At least one byte is kept, so that the source gets a real pointer even when asked for no
  // events.
  spikes_.resize(std::max<size_t>(request, 1));
  got = 0;
  const HRESULT hr =
      source_->Next(static_cast<int32_t>(request), endTick, spikes_.data(), &got, position);
  // The count comes from the source: never believe more than was asked for.
  got = FAILED(hr) ? 0 : std::clamp(got, 0, n);
  return hr;
}

HRESULT Selector::Next(int32_t bufferBytes, int32_t endTick, void* buffer, int32_t* count,
                       int32_t* position) {
  if (!count) return E_POINTER;
  *count = 0;
  if (!source_) return E_UNEXPECTED;
  // Counts whole output events: 40 bytes make room for 2, and the remaining 8 stay unused.
  const int32_t n = bufferBytes > 0 ? bufferBytes / kSelectorEventSize : 0;
  if (n > 0 && !buffer) return E_POINTER;
  return GuardCall([&] {
    int32_t got = 0;
    // Asking for no more spikes than output events fit means the matches can't overrun the buffer,
    // even if every spike belongs to the unit. A batch without a match gives count 0 with the
    // source's own result, so a count of 0 alone doesn't mean the source has ended.
    const HRESULT hr = ReadSpikes(n, endTick, got, position);
    if (FAILED(hr)) return hr;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t written = 0;
    for (int32_t i = 0; i < got; ++i) {
      if (UnitAt(static_cast<size_t>(i)) != unitId_) continue;
      const auto event = SelectorEvent(std::span<const uint8_t, SpikeEvent::kSize>(
          spikes_.data() + static_cast<size_t>(i) * SpikeEvent::kSize, SpikeEvent::kSize));
      std::memcpy(out + static_cast<size_t>(written) * kSelectorEventSize, event.data(),
                  event.size());
      ++written;
    }
    *count = written;
    return hr;
  });
}

HRESULT Selector::FindEvent(int32_t backward, int32_t a, int32_t lo, int32_t hi) {
  if (!source_) return E_UNEXPECTED;
  return GuardCall([&]() -> HRESULT {
    // A negative hi means no upper limit for the reads; the source's FindEvent still gets hi as it
    // came.
    const int32_t end = hi < 0 ? INT32_MAX : hi;
    if (!backward) {
      // Find any event, then read on to the first of the unit and find that one again, so
      // that it is the source's pending event and position.
      HRESULT hr = source_->FindEvent(0, a, lo, hi);
      if (hr != S_OK) return hr;
      int32_t lastTick = INT32_MIN;
      for (;;) {
        int32_t got = 0;
        int32_t position = 0;
        hr = ReadSpikes(kMaxSpikesPerRead, end, got, &position);
        if (FAILED(hr)) return hr;
        for (int32_t i = 0; i < got; ++i) {
          const uint8_t* spike = spikes_.data() + static_cast<size_t>(i) * SpikeEvent::kSize;
          if (UnitAt(static_cast<size_t>(i)) == unitId_)
            return source_->FindEvent(0, FieldAt<int32_t>(spike, 0), lo, hi);
        }
        if (hr != S_OK || got == 0) return S_FALSE;
        // A source that does not move on would keep this loop going.
        const int32_t batchEnd =
            FieldAt<int32_t>(spikes_.data() + static_cast<size_t>(got - 1) * SpikeEvent::kSize, 0);
        // Relies on ticks rising within a batch: the last spike must lie later than the last one
        // of the batch before, or the search gives up.
        if (batchEnd <= lastTick) return S_FALSE;
        lastTick = batchEnd;
      }
    }
    // Backward: one event after the other, each before the last one looked at.
    for (int32_t at = a;;) {
      HRESULT hr = source_->FindEvent(1, at, lo, hi);
      if (hr != S_OK) return hr;
      int32_t got = 0;
      int32_t position = 0;
      hr = ReadSpikes(1, end, got, &position);
      if (FAILED(hr)) return hr;
      if (got != 1) return S_FALSE;
      const int32_t tick = FieldAt<int32_t>(spikes_.data(), 0);
      // Reading the spike moved the source past it, so a forward find at its tick makes it pending
      // again. From 50 with spikes at 40 (another unit) and 30 (this unit), the loop looks at 40,
      // then at 30, and ends with a find at 30.
      if (UnitAt(0) == unitId_) return source_->FindEvent(0, tick, lo, hi);
      // Each step must go strictly down, which bounds the loop; at tick 0 or below the search
      // ends.
      if (tick >= at || tick <= 0) return S_FALSE;
      at = tick;
    }
  });
}

HRESULT Selector::GetPosition(int32_t* out) {
  if (!out) return E_POINTER;
  *out = 0;
  if (!source_) return E_UNEXPECTED;
  return source_->GetPosition(out);
}

HRESULT Selector::GetEventSize(int32_t* out) {
  if (!out) return E_POINTER;
  *out = kSelectorEventSize;
  return S_OK;
}

HRESULT Selector::GetEventTypeId(int32_t* out) {
  if (!out) return E_POINTER;
  *out = 0;
  return S_OK;
}

}  // namespace Enum
}  // namespace Neuvane
