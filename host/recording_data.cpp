/*
 * Serves a recording's data to modules through COM interfaces: record lengths, positions, sample
 * and event readers, channel names, and the calculated channels that modules create.
 * RecordingObject is the outer object; it owns one RecordingData and a channel container, and
 * hands them out as further interfaces. RecordingData answers from the Recording for recorded
 * channels and from the CalcEngine, which may be null, for calculations. It keeps side tables for
 * calculations, keyed by index: options, requested names, and which restored ones are on offer or
 * reclaimed. Display links are instead kept per recorded channel and point at their target. C++
 * exceptions are turned into HRESULTs where the methods catch them, and output values are reset
 * before arguments are checked in the methods that create objects.
 */
#include "host/recording_data.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string_view>

#include "host/channel_objects.h"
#include "host/channel_properties.h"
#include "host/strings/host_string.h"
#include "platform/com/codepage.h"
#include "sdk/calc_enum.h"
#include "sdk/qmk_string_interface.h"
#include "sdk/zeb_document.h"

namespace Kymora {
namespace {

// Two different kind values both stand for a recorded channel, so callers test through here rather
// than against one constant.
bool IsRecordedChannel(uint32_t kind) {
  return kind == kRecordedChannelRefKind || kind == kRecordedChannelReadKind;
}

IQMKString* NewText(const std::string& utf8) { return MakeString(platform::Utf8ToUtf16(utf8)); }

// NameEnumerator: the names of a recording's channels and calculations as they stood when it
// was made.
class NameEnumerator final : public platform::ComObject<NameEnumerator, IChannelNameEnum> {
 public:
  explicit NameEnumerator(std::vector<std::string> names) : names_(std::move(names)) {}

  // Continues from where the last call stopped. With three names, Next(2) gives two and S_OK, the
  // following Next(2) gives one and S_FALSE. A count of zero succeeds even with a null array.
  HRESULT Next(uint32_t count, IQMKString** names, uint32_t* fetched) override {
    if (fetched) *fetched = 0;
    if (count > 0 && !names) return E_POINTER;
    uint32_t given = 0;
    try {
      // Both counters advance only after a name has been stored, so if NewText throws, next_ still
      // points at the name that failed and a later call retries it.
      for (; given < count && next_ < names_.size(); ++given, ++next_)
        names[given] = NewText(names_[next_]);
    } catch (const std::bad_alloc&) {
      // The names already stored belong to the caller even on failure, so their number must be
      // reported for them to be released.
      if (fetched) *fetched = given;
      return E_OUTOFMEMORY;
    }
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Reset(int32_t* position) override {
    next_ = 0;
    if (position) *position = 0;
    return S_OK;
  }

 private:
  std::vector<std::string> names_;
  size_t next_ = 0;
};

}  // namespace

ComPtr<RecordingData> RecordingData::Make(const Recording& recording, CalcEngine* engine) {
  return ComPtr<RecordingData>::Adopt(
      static_cast<RecordingData*>(static_cast<IRecordingData*>(Create(recording, engine))));
}

// Records count from zero: with three records, 0 to 2 pass and 3 fails. Methods here call this
// before indexing into the recording by record.
bool RecordingData::HasRecord(int32_t record) const {
  return record >= 0 && record < recording_.RecordCount();
}

// Looks the host's value up in samplingRecords_. A wrong query code and an unknown value both give
// E_INVALIDARG, with the record left at -1.
HRESULT RecordingData::GetSamplingRecord(uint32_t which, int32_t* record, int32_t hostValue) {
  if (!record) return E_POINTER;
  *record = -1;
  const auto found = samplingRecords_.find(hostValue);
  if (which != kSamplingRecordQuery || found == samplingRecords_.end()) return E_INVALIDARG;
  *record = found->second;
  return S_OK;
}

HRESULT RecordingData::GetRecordLength(uint32_t, int32_t record, int32_t* out) {
  if (!out) return E_POINTER;
  *out = 0;
  if (!HasRecord(record)) return E_INVALIDARG;
  *out = recording_.Ticks(record);
  return S_OK;
}

// The end is the last record's length paired with its index, so it lies one tick past the last
// sample. For two records of 500 and 800 ticks it is tick 800 of record 1.
HRESULT RecordingData::GetRecordingEnd(uint32_t, TickPosition* out) {
  if (!out) return E_POINTER;
  const int last = recording_.RecordCount() - 1;
  // With no records there is no end to give; tick INT32_MAX in record 0 marks the result as no
  // real position, as in the other position methods.
  if (last < 0) {
    *out = TickPosition{0, INT32_MAX};
    return E_FAIL;
  }
  *out = TickPosition{recording_.Ticks(last), last};
  return S_OK;
}

HRESULT RecordingData::GetChannelPropertyObject(uint32_t form, int32_t channel, uint32_t,
                                                IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (form != kChannelObjectAsShown || channel < 0 || channel >= recording_.ChannelCount())
    return E_INVALIDARG;
  try {
    *out = MakeChannelProperties(recording_.Channel(channel)).Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// The answer is fixed: a range selection with its remaining fields zeroed, whatever the recording
// holds.
HRESULT RecordingData::GetSelectionType(uint32_t, SelectionTypeRecord* out) {
  if (!out) return E_POINTER;
  *out = SelectionTypeRecord{kRangeSelectionType, {}};
  return S_OK;
}

HRESULT RecordingData::GetChannelText(uint32_t property, int32_t record, int32_t channel,
                                      IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (property != kChannelUnitsTextProperty || !HasRecord(record) || channel < 0 ||
      channel >= recording_.ChannelCount())
    return E_INVALIDARG;
  try {
    *out = NewText(recording_.Channel(channel).UnitsText());
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Leads from the data object back to the RecordingObject that owns it. The back pointer is null
// once that owner is gone, and the query then fails like one for an unknown interface.
bool RecordingData::QueryExtraInterface(REFIID iid, void** out) {
  if (iid != IRecordingObject::kIid || !recordingObject_) return false;
  *out = recordingObject_;
  // The back pointer itself holds no reference, so the caller's has to be added here.
  recordingObject_->AddRef();
  return true;
}

HRESULT RecordingData::GetSecondsPerTick(uint32_t flags, int32_t record, double* out) {
  if (!out) return E_POINTER;
  // Flags are tested before the record, so an unsupported flag gives E_NOTIMPL even when the
  // record is invalid too.
  if (flags != 0) return E_NOTIMPL;
  if (!HasRecord(record)) return E_INVALIDARG;
  *out = recording_.Record(record).secondsPerTick;
  return S_OK;
}

// The upper bound is inclusive, so the end of a record counts as a position: in a record of 1000
// ticks, 0 to 1000 pass. CheckSpikePosition is stricter and stops at 999.
bool RecordingData::IsPosition(TickPosition position) const {
  return HasRecord(position.record) && position.tick >= 0 &&
         position.tick <= recording_.Ticks(position.record);
}

// Raw and converted positions are the same here, so a valid position comes back unchanged and the
// work is the checking of channel and position.
HRESULT RecordingData::ConvertRawPosition(uint32_t, int32_t channel, TickPosition position,
                                          TickPosition* out) {
  if (!out) return E_POINTER;
  if (channel < 0 || channel >= recording_.ChannelCount() || !IsPosition(position)) {
    *out = TickPosition{0, INT32_MAX};
    return E_INVALIDARG;
  }
  *out = position;
  return S_OK;
}

HRESULT RecordingData::ConvertStoredPosition(uint32_t flags, int32_t channel,
                                             TickPosition position, TickPosition* out) {
  return ConvertRawPosition(flags, channel, position, out);
}

// Gives the engine index for a ref, or -1 if it is of another kind, there is no engine, or the
// index is not a calculation. A result of zero or more therefore also tells callers that engine_
// is not null.
int RecordingData::CalculationOf(ChannelRef ref) const {
  // The ref's index is unsigned; the INT_MAX test keeps the cast below from turning a large index
  // into a negative one.
  if (ref.kind != kCalculationRefKind || !engine_ || ref.index > INT_MAX) return -1;
  const int calc = static_cast<int>(ref.index);
  return engine_->IsCalculation(calc) ? calc : -1;
}

// Only calculations have events to enumerate here. The start tick is not checked against the
// record's length, only against zero.
HRESULT RecordingData::CreateEventEnumerator(uint32_t kind, int32_t index, uint32_t,
                                             TickPosition start, int32_t, uint32_t,
                                             IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The reader bit is masked off first, so the calculation kind is accepted with or without it.
  if ((kind & ~kEventReaderKindBit) != kCalculationRefKind || !engine_ || index < 0 ||
      !engine_->IsCalculation(index) || !HasRecord(start.record) || start.tick < 0)
    return E_INVALIDARG;
  try {
    ComPtr<IEnumEventEx> events = engine_->Events(index, start.record);
    if (!events) return E_FAIL;
    // The engine keeps one reader per calculation and record: this one starts at start.
    if (ComPtr<ICalcEnum> calc = events.As<ICalcEnum>()) calc->Seek(start.tick);
    *out = events.Detach();
    return S_OK;
  } catch (const CalcError&) {
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Distinguishes a malformed request from an empty one: a wrong kind or negative tick is
// E_INVALIDARG, while a channel, record or start beyond the data gives S_FALSE and a null reader.
HRESULT RecordingData::CreateSampleReader(uint32_t kind, int32_t channel, TickPosition start,
                                          int32_t, uint32_t, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsRecordedChannel(kind) || start.tick < 0) return E_INVALIDARG;
  if (channel < 0 || channel >= recording_.ChannelCount() || !HasRecord(start.record))
    return S_FALSE;
  try {
    ComPtr<FloatSampleSource> source = recording_.SampleSource(channel, start.record, false);
    int32_t length = 0;
    source->GetLength(&length);
    // A start equal to the length has no sample left to read: with 1000 samples, 999 still gives a
    // reader and 1000 does not.
    if (start.tick >= length) return S_FALSE;
    source->Skip(start.tick, nullptr);
    *out = static_cast<IFloatSampleSource*>(source.Detach());
    return S_OK;
  } catch (const std::exception&) {
    return S_FALSE;
  }
}

HRESULT RecordingData::GetTimeOfPosition(uint32_t, uint32_t flags, TickPosition position,
                                         double* out) {
  if (!out) return E_POINTER;
  if (flags != kRecordingTimeFlags) return E_NOTIMPL;
  if (!HasRecord(position.record)) return E_INVALIDARG;
  *out = recording_.TimeOf(position.record, position.tick);
  return S_OK;
}

// Gives back a restored calculation if one was made for the same request, otherwise adds an empty
// one under a free name. The caller installs the expression afterwards, so a reclaimed calculation
// keeps its old one until then.
HRESULT RecordingData::CreateCalculatedChannel(void*, int16_t, IQMKString* requestedName,
                                               IQMKString** name, ChannelRef* ref) {
  if (name) *name = nullptr;
  if (ref) *ref = kNoChannel;
  if (!engine_) return E_FAIL;
  try {
    const std::string requested = requestedName ? Utf8Of(requestedName) : std::string();
    // An absent name and an empty one are the same request, held as nullopt, so an unnamed request
    // can match a restored calculation that was also unnamed.
    const std::optional<std::string> asked =
        requested.empty() ? std::nullopt : std::optional<std::string>(requested);
    // The match is on the name once asked for, not the current title. If calculation 3 was
    // requested as "Rate" but is titled "Rate 2", asking for "Rate" returns calculation 3 and the
    // name "Rate 2".
    for (auto it = offered_.begin(); it != offered_.end(); ++it) {
      if (it->second != asked || !engine_->IsCalculation(it->first)) continue;
      const int calc = it->first;
      // Each offer is good for one claim; a second request with the same name must get another
      // calculation. The index was copied out beforehand because erasing invalidates the iterator.
      offered_.erase(it);
      reclaimed_.insert(calc);
      if (name) *name = NewText(engine_->CalculationName(calc));
      if (ref) *ref = CalculationRef(calc);
      return S_OK;
    }
    // A free requested name is used as it is. If "Rate" is taken the loop tries "Rate 2", then
    // "Rate 3"; with no request it starts at "Calculation 1". Only calculation titles are
    // compared, not recorded channel names.
    const std::string base = requested.empty() ? std::string("Calculation") : requested;
    std::string chosen = requested;
    // A free name: the one asked for, else the first numbered one after it.
    for (int n = requested.empty() ? 1 : 2; chosen.empty() || FindTitle(chosen) >= 0; ++n)
      chosen = base + " " + std::to_string(n);
    const int calc = engine_->AddEmptyCalculation(chosen);
    // Stores what was asked for, not the numbered name chosen, because restored calculations are
    // matched by the request.
    moduleMade_[calc] = asked;
    if (ref) *ref = CalculationRef(calc);
    if (name) *name = NewText(chosen);
    return S_OK;
  } catch (const CalcError&) {
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Removes a calculation by title. Recorded channels can't be deleted this way, since FindTitle
// searches calculations only; without an engine it finds nothing, so engine_ is valid past the
// check.
HRESULT RecordingData::DeleteByName(void*, IQMKString* name) {
  try {
    const int calc = FindTitle(Utf8Of(name));
    if (calc < 0) return E_INVALIDARG;
    engine_->RemoveCalculation(calc);
    // These tables are keyed by index, so an entry left behind would apply to whatever calculation
    // the index next named.
    options_.erase(calc);
    moduleMade_.erase(calc);
    offered_.erase(calc);
    reclaimed_.erase(calc);
    const ChannelRef gone = CalculationRef(calc);
    // Links are stored under the recorded channel they start from, so every channel's list has to
    // be searched for links to the deleted calculation.
    for (auto& [channel, links] : links_)
      std::erase_if(links, [&](const DisplayLinkRecord& link) { return link.target == gone; });
    return S_OK;
  } catch (const CalcError&) {
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RecordingData::GetRefOfName(void*, IQMKString* name, ChannelRef* out) {
  if (!out) return E_POINTER;
  *out = kNoChannel;
  try {
    const std::string text = Utf8Of(name);
    // Calculations are looked up first, so a calculation hides a recorded channel of the same
    // name.
    if (const int calc = FindTitle(text); calc >= 0) {
      *out = CalculationRef(calc);
      return S_OK;
    }
    const int channel = FindChannel(text);
    if (channel < 0) return E_INVALIDARG;
    *out = ChannelRef{static_cast<uint32_t>(channel), kRecordedChannelRefKind};
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Names need not be unique: the first channel with a matching name wins. An empty name matches
// nothing, even if a channel is unnamed.
int RecordingData::FindChannel(const std::string& name) const {
  if (name.empty()) return -1;
  for (int channel = 0; channel < recording_.ChannelCount(); ++channel)
    if (recording_.Channel(channel).name == name) return channel;
  return -1;
}

int RecordingData::FindTitle(const std::string& title) const {
  if (!engine_ || title.empty()) return -1;
  return engine_->FindCalculation(title);
}

HRESULT RecordingData::GetNameOfRef(void*, ChannelRef ref, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const int calc = CalculationOf(ref);
  if (calc < 0) return E_INVALIDARG;
  try {
    *out = NewText(engine_->CalculationName(calc));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Returns the link list of a recorded channel, or null for any other ref. The pointer leads into
// links_, so it is for immediate use, not for keeping.
std::vector<DisplayLinkRecord>* RecordingData::LinksOf(ChannelRef source) {
  if (!IsRecordedChannel(source.kind) ||
      source.index >= static_cast<uint32_t>(recording_.ChannelCount()))
    return nullptr;
  // Indexing creates an empty list on first use, which can allocate; that is why even the methods
  // that only read or remove links catch bad_alloc.
  return &links_[static_cast<int>(source.index)];
}

HRESULT RecordingData::AddDisplayLink(void*, ChannelRef source, const DisplayLinkRecord* link) {
  if (!link) return E_POINTER;
  try {
    std::vector<DisplayLinkRecord>* links = LinksOf(source);
    if (!links) return E_INVALIDARG;
    // A link is identified by target and type alone. Adding one that differs only in its remaining
    // field returns S_FALSE and keeps the stored record.
    for (const DisplayLinkRecord& kept : *links)
      if (kept.target == link->target && kept.linkType == link->linkType) return S_FALSE;
    links->push_back(*link);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RecordingData::GetDisplayLink(void*, ChannelRef source, int32_t index,
                                      DisplayLinkRecord* link, int32_t* count) {
  if (count) *count = 0;
  if (link) *link = DisplayLinkRecord{kNoChannel, 0, 0};
  try {
    const std::vector<DisplayLinkRecord>* links = LinksOf(source);
    if (!links) return E_INVALIDARG;
    // The count is set before the index is checked, so a caller can learn it from a call whose
    // index is out of range, even for an empty list.
    if (count) *count = static_cast<int32_t>(links->size());
    if (index < 0 || static_cast<size_t>(index) >= links->size()) return E_INVALIDARG;
    if (link) *link = (*links)[static_cast<size_t>(index)];
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RecordingData::RemoveDisplayLink(void*, ChannelRef source,
                                         const DisplayLinkRecord* link) {
  if (!link) return E_POINTER;
  try {
    std::vector<DisplayLinkRecord>* links = LinksOf(source);
    if (!links) return E_INVALIDARG;
    for (auto it = links->begin(); it != links->end(); ++it) {
      if (it->target != link->target || it->linkType != link->linkType) continue;
      links->erase(it);
      return S_OK;
    }
    return S_FALSE;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Uses find rather than indexing so that asking about a channel without links adds no entry, and
// returns a copy that later changes do not touch.
std::vector<DisplayLinkRecord> RecordingData::DisplayLinks(int channel) const {
  const auto found = links_.find(channel);
  return found == links_.end() ? std::vector<DisplayLinkRecord>() : found->second;
}

HRESULT RecordingData::SetChannelOptions(void*, IQMKString* name, uint32_t options) {
  try {
    const int calc = FindTitle(Utf8Of(name));
    if (calc < 0) return E_INVALIDARG;
    options_[calc] = options;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

uint32_t RecordingData::ChannelOptions(int calc) const {
  const auto found = options_.find(calc);
  return found == options_.end() ? 0 : found->second;
}

HRESULT RecordingData::GetNameEnumerator(uint32_t which, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (which != kAllChannelNames) return E_INVALIDARG;
  try {
    std::vector<std::string> names;
    for (int channel = 0; channel < recording_.ChannelCount(); ++channel)
      names.push_back(recording_.Channel(channel).name);
    // The count bounds the indexes rather than promising that each is in use, hence the
    // IsCalculation test on every one.
    const int calcs = engine_ ? engine_->CalculationCount() : 0;
    for (int calc = 0; calc < calcs; ++calc)
      if (engine_->IsCalculation(calc)) names.push_back(engine_->CalculationName(calc));
    *out = NameEnumerator::Create(std::move(names));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Only the title changes. Options, links and the remembered request go by index, so they stay with
// the calculation.
HRESULT RecordingData::Rename(void*, IQMKString* name, IQMKString* newName) {
  try {
    const int calc = FindTitle(Utf8Of(name));
    if (calc < 0) return E_INVALIDARG;
    engine_->RenameCalculation(calc, Utf8Of(newName));
    return S_OK;
  } catch (const CalcError&) {
    // The engine's refusal of the new name is reported as a bad argument, not as the E_FAIL used
    // for engine errors elsewhere.
    return E_INVALIDARG;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RecordingData::GetDisplayName(void*, IQMKString* name, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    const std::string text = Utf8Of(name);
    if (FindTitle(text) < 0 && FindChannel(text) < 0) return E_INVALIDARG;
    *out = NewText(text);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Makes a new object on each call. The one for a recorded channel is given no index, while a
// calculated one receives this object and its calculation index to work through.
HRESULT RecordingData::GetChannelObject(ChannelRef ref, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    if (IsRecordedChannel(ref.kind)) {
      if (ref.index >= static_cast<uint32_t>(recording_.ChannelCount())) return E_INVALIDARG;
      *out = static_cast<IEventChannel*>(ChannelObject::Make().Detach());
      return S_OK;
    }
    const int calc = CalculationOf(ref);
    if (calc < 0) return E_INVALIDARG;
    *out = static_cast<IEventChannel*>(CalculatedChannelObject::Make(*this, calc).Detach());
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Takes calculations that came back with a document and puts them up for CreateCalculatedChannel
// to hand out again. Entries whose index the engine does not know are skipped.
void RecordingData::OfferRestoredCalculations(const ModuleCalculations& calculations) {
  for (const auto& [calc, requested] : calculations) {
    if (!engine_ || !engine_->IsCalculation(calc)) continue;
    moduleMade_[calc] = requested;
    offered_[calc] = requested;
  }
}

// Runs on the first install after a calculation was reclaimed and drops links from channels the
// new expression no longer reads. If the old text read channels 0 and 1 and the new one reads 1
// and 2, the link from 0 goes and the link from 1 stays.
void RecordingData::ForgetLinksOfReclaimed(int calc, const std::string& text) {
  // Erasing doubles as the test: the mark is used up here, so later expression changes leave the
  // links alone.
  if (reclaimed_.erase(calc) == 0) return;
  const std::vector<int> old = ChannelsOfExpression(engine_->ExpressionText(calc));
  const std::vector<int> now = ChannelsOfExpression(text);
  const std::set<int> before(old.begin(), old.end());
  const std::set<int> after(now.begin(), now.end());
  // Compared as sets, so order and repeats do not matter; a module that reinstalls an expression
  // on the same channels keeps all its links.
  if (before == after) return;
  const ChannelRef target = CalculationRef(calc);
  for (auto& [channel, links] : links_) {
    if (after.count(channel)) continue;
    std::erase_if(links, [&](const DisplayLinkRecord& link) { return link.target == target; });
  }
}

HRESULT RecordingData::InstallExpression(int calc, const std::string& text) {
  if (!engine_ || !engine_->IsCalculation(calc)) return E_INVALIDARG;
  try {
    // Must come before SetExpression, because it compares the new text with the expression the
    // engine still holds.
    ForgetLinksOfReclaimed(calc, text);
    engine_->SetExpression(calc, text);
    return S_OK;
  } catch (const CalcError&) {
  } catch (const CalcExpressionError&) {
  }
  // Refused: the channel has no expression rather than the one it had.
  engine_->ClearExpression(calc);
  return E_INVALIDARG;
}

// S_FALSE tells the caller that there was nothing to clear, as opposed to S_OK for an expression
// actually removed.
HRESULT RecordingData::ClearExpressionOf(int calc) {
  if (!engine_ || !engine_->IsCalculation(calc)) return E_INVALIDARG;
  if (!engine_->HasExpression(calc)) return S_FALSE;
  engine_->ClearExpression(calc);
  return S_OK;
}

HRESULT RecordingData::Reevaluate(ChannelRef ref) {
  const int calc = CalculationOf(ref);
  if (calc < 0) return E_INVALIDARG;
  engine_->Reevaluate(calc);
  return S_OK;
}

int64_t RecordingData::EventCountOf(int calc) {
  if (!engine_ || !engine_->IsCalculation(calc)) return 0;
  // A calculation that cannot be read carries no events.
  try {
    return engine_->CountEvents(calc);
  } catch (const CalcError&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

HRESULT RecordingData::CheckOutputRecord(int32_t, int32_t record, int32_t) {
  return HasRecord(record) ? S_OK : E_INVALIDARG;
}

// Unlike the interface methods, this reports bad arguments by throwing CalcError, so callers must
// catch it.
std::vector<CalcEvent> RecordingData::ReadCalculationEvents(int calc, int record) {
  if (!engine_ || !engine_->IsCalculation(calc))
    throw CalcError("no calculation " + std::to_string(calc));
  // Record numbers in the message count from one: index 0 is reported as record 1.
  if (!HasRecord(record)) throw CalcError("no record " + std::to_string(record + 1));
  return engine_->ReadEvents(calc, record);
}

RecordingObject::RecordingObject(const Recording& recording, CalcEngine* engine)
    : recording_(recording),
      container_(ChildDataContainer::Make()),
      data_(RecordingData::Make(recording, engine)) {
  container_->UseChannels(data_.Get());
  data_->SetRecordingObject(this);
}

// Others may still hold references to the data object, which then outlives this one; clearing the
// back pointer keeps its QueryExtraInterface from returning a destroyed object.
RecordingObject::~RecordingObject() { data_->SetRecordingObject(nullptr); }

ComPtr<RecordingObject> RecordingObject::Make(const Recording& recording, CalcEngine* engine) {
  return ComPtr<RecordingObject>::Adopt(static_cast<RecordingObject*>(Create(recording, engine)));
}

HRESULT RecordingObject::GetChannelCount(int32_t* out) {
  if (!out) return E_POINTER;
  *out = recording_.ChannelCount();
  return S_OK;
}

HRESULT RecordingObject::GetChannelName(int32_t channel, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (channel < 0 || channel >= recording_.ChannelCount()) return E_INVALIDARG;
  try {
    *out = NewText(recording_.Channel(channel).name);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// The as-shown and as-recorded forms are both accepted and give the same properties.
HRESULT RecordingObject::GetChannelProperties(uint32_t property, int32_t which, uint32_t channel,
                                              IChannelProperties** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (property != kChannelUnitsProperty ||
      (which != kChannelAsShown && which != kChannelAsRecorded) ||
      channel >= static_cast<uint32_t>(recording_.ChannelCount()))
    return E_INVALIDARG;
  try {
    *out = MakeChannelProperties(recording_.Channel(static_cast<int>(channel))).Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// A spike must lie on an actual sample, so a tick equal to the record's length is refused. Being
// outside the data is S_FALSE, not an error; only a null position is one.
HRESULT RecordingObject::CheckSpikePosition(const TickPosition* position, int32_t* out) {
  if (out) *out = 0;
  if (!position) return E_POINTER;
  const TickPosition p = *position;
  if (p.record < 0 || p.record >= recording_.RecordCount() || p.tick < 0 ||
      p.tick >= recording_.Ticks(p.record))
    return S_FALSE;
  return S_OK;
}

HRESULT RecordingObject::GetEventIndexPosition(int32_t index, TickPosition* out) {
  if (!out) return E_POINTER;
  *out = TickPosition{0, INT32_MAX};
  if (index < 0 || static_cast<size_t>(index) >= eventPositions_.size()) return E_INVALIDARG;
  *out = eventPositions_[static_cast<size_t>(index)];
  return S_OK;
}

HRESULT RecordingObject::GetChannelContainer(IChannelContainer** out) {
  if (!out) return E_POINTER;
  *out = container_.Get();
  (*out)->AddRef();
  return S_OK;
}

// Each sink is kept once, so a repeated registration returns S_FALSE and a single UnregisterSink
// is enough to remove it.
HRESULT RecordingObject::RegisterSink(IOnlineDataSink* sink) {
  if (!sink) return E_POINTER;
  for (const ComPtr<IOnlineDataSink>& kept : sinks_)
    if (kept.Get() == sink) return S_FALSE;
  try {
    sinks_.push_back(ComPtr<IOnlineDataSink>(sink));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RecordingObject::UnregisterSink(IOnlineDataSink* sink) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->Get() != sink) continue;
    // Out of the list before the reference goes: the sink's document may go with it.
    ComPtr<IOnlineDataSink> leaving = std::move(*it);
    sinks_.erase(it);
    return S_OK;
  }
  return S_FALSE;
}

// The list is a snapshot, so a caller can walk it while sinks register or unregister. The pointers
// carry no reference of their own and are good only while something else keeps the sinks alive.
std::vector<IOnlineDataSink*> RecordingObject::Sinks() const {
  std::vector<IOnlineDataSink*> sinks;
  for (const ComPtr<IOnlineDataSink>& kept : sinks_) sinks.push_back(kept.Get());
  return sinks;
}

HRESULT RecordingObject::GetChannelObject(ChannelRef ref, IUnknown** out) {
  return data_->GetChannelObject(ref, out);
}

// The data and the container are separate objects with their own reference counts, offered here as
// if they were interfaces of this one.
bool RecordingObject::QueryExtraInterface(REFIID iid, void** out) {
  if (iid == IRecordingData::kIid) {
    *out = static_cast<IRecordingData*>(data_.Get());
  } else if (iid == IChannelCalculationService::kIid) {
    *out = static_cast<IChannelCalculationService*>(data_.Get());
  } else if (iid == IChannelContainer::kIid) {
    *out = static_cast<IChannelContainer*>(container_.Get());
  } else {
    return false;
  }
  // The reference goes to the object actually returned, not to this one. The cast from void*
  // relies on COM interfaces starting with the IUnknown methods.
  static_cast<IUnknown*>(*out)->AddRef();
  return true;
}

}  // namespace Kymora
