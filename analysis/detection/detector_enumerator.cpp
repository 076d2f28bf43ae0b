#include "analysis/detection/detector_enumerator.h"

#include <algorithm>
#include <array>

namespace Neuvane {
namespace {

constexpr auto kDetectorParamTable = [] {
  std::array<CalcEnums::ParamInfo, kDetectorParamCount> table{};
  for (int i = 0; i < kDetectorParamCount; ++i)
    table[i] = {kDetectorParams[i].name, kDetectorParams[i].lower, kDetectorParams[i].upper,
                static_cast<int32_t>(kDetectorParamFlags)};
  return table;
}();

constexpr CalcEnums::NumericParamsTable kDetectorNumericParams{
    std::span<const std::u16string_view>(kDetectorAliases, kDetectorAliasCount),
    kDetectorParamTable,
    {kSpikeDetFunctionInfoValues[0], kSpikeDetFunctionInfoValues[1],
     kSpikeDetFunctionInfoValues[2]},
    0x80000000u};

}  // namespace

constinit CalcEnums::CalcEnumDescriptor spikeDetDescriptor{
    kSpikeDetFunctionName, kSpikeDetDescription, kSpikeDetClassFlags,
    &kSpikeDetClassGuid,   kSpikeDetClassIndex,  0};

const CalcEnums::NumericParamsTable& DetEx_Enumerator::NumericParams() {
  return kDetectorNumericParams;
}

CalcEnums::CalcEnumDescriptor& DetEx_Enumerator::Descriptor() { return spikeDetDescriptor; }

}  // namespace Neuvane

namespace EEH2 {

using CalcEnums::GuardCall;

template <class P>
EEH2Enumerator<P>::EEH2Enumerator(IUnknown* context, CalcEnums::CalcEnumClassBase2* classObject)
    : CalcEnumEventBase(context, classObject) {
  params_.hostContext = context;
}

template <class P>
EEH2Enumerator<P>::EEH2Enumerator(const EEH2Enumerator& other, CopyKind kind)
    : P(),
      CalcEnumEventBase(other, kind),
      position_(other.position_),
      cursor_(other.cursor_),
      secondsPerTick_(other.secondsPerTick_),
      more_(other.more_),
      exactProgress_(other.exactProgress_),
      params_(other.params_),
      pending_(other.pending_) {}

template <class P>
EEH2Enumerator<P>::~EEH2Enumerator() = default;

template <class P>
RecordRange EEH2Enumerator<P>::Range() const {
  return RangeOfRecord(params_.rangeStart, params_.rangeEnd, params_.record);
}

template <class P>
typename EEH2Enumerator<P>::Result EEH2Enumerator<P>::FindInRecord(bool forward, int32_t from,
                                                                   int32_t to) {
  if (to < 0) to = INT32_MAX;
  auto& cache = caches_.Get(params_.record);
  return forward ? cache.SearchForward(params_, Range(), from, to)
                 : cache.SearchBackward(params_, Range(), from, to);
}

template <class P>
int32_t EEH2Enumerator<P>::ReportedPosition(const Result& r, int32_t to) const {
  if (r.reached == kEndOfData) return kEndOfData;
  // Exact progress reports how far the detection really got (less than to when data is
  // missing); otherwise the search counts as having reached its end.
  return exactProgress_ ? r.reached : to;
}

template <class P>
HRESULT EEH2Enumerator<P>::SetParameters(IQMKString* text, int32_t* flags) {
  if (flags) *flags = Neuvane::kSpikeDetFlagsAfterSetParameters;
  return GuardCall([&] {
    params_.ReadText(QMK::String(text));
    // The times changed: after a set-up their sample counts change with them.
    params_.ComputeTickCounts();
    position_ = 0;
    cursor_ = 0;
    // What was detected with other parameters is of no use any more.
    caches_.ClearAll();
    DropPending();
    return S_OK;
  });
}

template <class P>
HRESULT EEH2Enumerator<P>::GetParameters(IQMKString** text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  return GuardCall([&] {
    *text = params_.WriteText().AddRefRep();
    return S_OK;
  });
}

template <class P>
HRESULT EEH2Enumerator<P>::Setup(int32_t record, uint32_t sourceCount, IUnknown** sources, void*,
                                 double secondsPerTick, int32_t flags) {
  if (sourceCount > 0 && !sources) return E_POINTER;
  return GuardCall([&] {
    exactProgress_ = flags < 0;
    // A new set-up reads the new sources only: the readers of an earlier one go, and so does
    // what was detected through them.
    params_.ReleaseSources();
    caches_.ClearAll();
    DropPending();
    params_.sourceCount = static_cast<int32_t>(std::min<uint32_t>(sourceCount, INT32_MAX));
    position_ = 0;
    cursor_ = 0;
    secondsPerTick_ = secondsPerTick;
    params_.secondsPerTick = secondsPerTick;
    params_.SetupSources(sourceCount, sources);
    params_.record = record;
    more_ = true;
    return S_OK;
  });
}

template <class P>
HRESULT EEH2Enumerator<P>::Seek(int32_t tick) {
  return GuardCall([&] {
    for (unsigned i = 0; i < params_.sources.Count(); ++i)
      if (auto* reader = params_.sources.Get(i)) reader->SeekHost(tick);
    position_ = tick;
    cursor_ = std::max(tick, 0);
    // An event found before the seek is not the next one after it.
    DropPending();
    return S_OK;
  });
}

template <class P>
HRESULT EEH2Enumerator<P>::ReleaseSources() {
  params_.ReleaseSources();
  return S_OK;
}

template <class P>
HRESULT EEH2Enumerator<P>::InvalidateRecords(void*, void*, void*, int32_t first, int32_t end) {
  const HRESULT hr = caches_.Invalidate(first, end);
  if (FAILED(hr)) return hr;
  const int32_t record = params_.record;
  if (record >= first && (end == -1 || record < end)) {
    // The samples changed under the readers' buffers and under the pending event. A seek
    // through the host makes a reader forget its buffer and that its data had ended (every
    // run positions it again).
    for (unsigned i = 0; i < params_.sources.Count(); ++i)
      if (auto* reader = params_.sources.Get(i)) reader->SeekHost(0);
    DropPending();
  }
  return S_OK;
}

template <class P>
HRESULT EEH2Enumerator<P>::MoveRecords(void*, int32_t a, int32_t b) {
  return GuardCall([&] {
    const RecordRange before = Range();
    const HRESULT hr = caches_.Move(a, b, params_.record);
    const RecordRange after = Range();
    if (after.lo != before.lo || after.hi != before.hi) {
      // The record moved into other limits: its states ran with the old stop tick.
      caches_.Get(params_.record).Clear();
      DropPending();
    }
    return hr;
  });
}

template <class P>
HRESULT EEH2Enumerator<P>::GetSampleInfo(double* secondsPerTick, IUnknown** units) {
  if (secondsPerTick) *secondsPerTick = secondsPerTick_;
  if (units) *units = CalcEnums::UnitsOfUnknownQuantity();
  return S_OK;
}

template <class P>
HRESULT EEH2Enumerator<P>::GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) {
  if (!record) return E_POINTER;
  return GuardCall([&] {
    if (auto* reader = params_.FirstSource(); reader && params_.sourceCount != 0)
      reader->GetTimingInfo(record, a, b);
    else
      *record = EventTimingRecord{1, 1, 0.0};
    return S_OK;
  });
}

template <class P>
HRESULT EEH2Enumerator<P>::Next(int32_t bufferBytes, int32_t endTick, void* buffer, int32_t* count,
                                int32_t* position) {
  if (!count) return E_POINTER;
  *count = 0;
  const int32_t capacity = bufferBytes > 0 ? bufferBytes / static_cast<int32_t>(Event::kSize) : 0;
  if (capacity > 0 && !buffer) return E_POINTER;
  return GuardCall([&] {
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t n = 0;
    while (position_ < endTick && n < capacity) {
      Event event;
      if (pending_ && pending_->tick < endTick) {
        event = *pending_;
        DropPending();
      } else if (pending_) {
        break;
      } else {
        const Result r = FindInRecord(true, cursor_, endTick);
        if (!r.found) {
          position_ = ReportedPosition(r, endTick);
          // Nothing lies in [cursor, reached): the next call goes on from there.
          cursor_ = std::max(cursor_, std::min(r.reached, endTick));
          break;
        }
        event = r.event;
      }
      event.ToBytes(std::span<uint8_t, Event::kSize>(out + static_cast<size_t>(n) * Event::kSize,
                                                     Event::kSize));
      ++n;
      position_ = event.tick;
      cursor_ = event.tick + 1;
    }
    *count = n;
    more_ = position_ != kEndOfData;
    if (more_) position_ = std::min(position_, endTick);
    if (position) *position = position_;
    return more_ ? S_OK : S_FALSE;
  });
}

template <class P>
HRESULT EEH2Enumerator<P>::FindEvent(int32_t backward, int32_t a, int32_t lo, int32_t hi) {
  // Nothing lies before tick 0.
  if (backward && a <= 0) return S_FALSE;
  return GuardCall([&] {
    DropPending();
    if (hi < 0) hi = INT32_MAX;
    lo = std::max(lo, 0);
    if (hi == 0 || lo >= hi) {
      position_ = hi;
      cursor_ = hi;
      return S_FALSE;
    }
    const int32_t y = std::min(std::max(a, lo), hi - 1);
    // Backward: the last event before a; an event at hi - 1 counts when a is past hi.
    const Result r =
        backward ? FindInRecord(false, lo, std::min(a, hi)) : FindInRecord(true, y, hi);
    if (!r.found) {
      position_ = y;
      cursor_ = y;
      return S_FALSE;
    }
    pending_ = std::make_shared<const Event>(r.event);
    position_ = r.event.tick;
    cursor_ = r.event.tick;
    return S_OK;
  });
}

template <class P>
HRESULT EEH2Enumerator<P>::GetPosition(int32_t* out) {
  if (!out) return E_POINTER;
  *out = position_;
  return S_OK;
}

template <class P>
HRESULT EEH2Enumerator<P>::GetEventSize(int32_t* out) {
  if (!out) return E_POINTER;
  *out = static_cast<int32_t>(Event::kSize);
  return S_OK;
}

template <class P>
HRESULT EEH2Enumerator<P>::GetEventTypeId(int32_t* out) {
  if (!out) return E_POINTER;
  *out = static_cast<int32_t>(Neuvane::GetSpikeEventTypeId());
  return S_OK;
}

template class EEH2Enumerator<Neuvane::DetEx_Enumerator>;

}  // namespace EEH2
