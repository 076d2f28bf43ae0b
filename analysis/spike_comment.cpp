// The spike comment's objects: the comment slots that are not drawing, the show-comment
// message and the search for the event to show.
#include "analysis/spike_comment.h"

#include <climits>
#include <cmath>

#include "framework/framework_access.h"
#include "framework/msg_id.h"
#include "sdk/calc_enum.h"
#include "sdk/channel_calculation.h"
#include "sdk/event_draw_class.h"
#include "sdk/zeb_ids.h"

namespace Neuvane {
namespace {

// The family whose index 18 is the event comment's type id.
constexpr GUID kEventCommentFamily = MakeGuid("{C203FC30-7AAA-11D3-80B9-005004AD3C53}");
// GetFlags() answers this same value for each message. The flags given to the constructor are a
// separate value, which GetShowFlags() answers.
constexpr uint32_t kMessageFlags = 1;

// Reads a comment's position {record, offset} through its interface.
void InfoOf(IKymoComment* comment, int32_t position[2], int32_t* channel, uint32_t* flags,
            QMK::String* text) {
  // Zeroed first, so a comment whose GetInfo() leaves the position alone still compares with
  // defined numbers.
  position[0] = position[1] = 0;
  IQMKString* rep = nullptr;
  comment->GetInfo(position, channel, flags, text ? &rep : nullptr);
  // GetInfo() hands out a string with a reference of its own. Attach takes that reference over, so
  // there is no Release here.
  if (text) text->Attach(rep);
}

// -1, 0 or 1 as a is below, equal to or above b.
template <class T>
int Compare(T a, T b) {
  // Comparing instead of subtracting keeps the sign right for unsigned values: 2 - 5 would wrap to
  // 4294967294 and count as above.
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// ---- KymoCommentBase ----

HRESULT KymoCommentBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown is answered through the IKymoCommentEx base only. COM compares objects by their
  // IUnknown pointer, so both interfaces have to lead to the same one.
  if (iid == IUnknown::kIid || iid == IKymoComment::kIid || iid == IKymoCommentEx::kIid) {
    *out = static_cast<IKymoCommentEx*>(this);
  } else if (iid == IQMKComment::kIid) {
    *out = static_cast<IQMKComment*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// While a provider is attached, `record` is not consulted, so it may be out of date. The -1 stays
// when the provider writes nothing.
int32_t KymoCommentBase::CurrentRecord() {
  if (!positionProvider) return record;
  int32_t value = -1;
  positionProvider->GetRecord(&value);
  return value;
}

// Each out pointer may be null, and the caller asks only for what it needs. A returned text
// carries a reference that the caller must release.
HRESULT KymoCommentBase::GetInfo(int32_t* position, int32_t* channelOut, uint32_t* flagsOut,
                                 IQMKString** textOut) {
  if (position) {
    position[0] = CurrentRecord();
    position[1] = offset;
  }
  if (channelOut) *channelOut = channel;
  if (flagsOut) *flagsOut = flags;
  if (textOut) *textOut = text.AddRefRep();
  return S_OK;
}

// The order is offset, then record. GetInfo() and GetPositionPair() write record, then offset, so
// the arrays cannot be exchanged between these calls.
HRESULT KymoCommentBase::GetPosition(int32_t* offsetAndRecord) {
  if (!offsetAndRecord) return E_POINTER;
  offsetAndRecord[0] = offset;
  offsetAndRecord[1] = CurrentRecord();
  return S_OK;
}

HRESULT KymoCommentBase::SetFlags(uint32_t value) {
  flags = value;
  return S_OK;
}

HRESULT KymoCommentBase::SetChannel(int32_t, int32_t value) {
  channel = value;
  return S_OK;
}

HRESULT KymoCommentBase::GetPositionPair(int32_t* recordAndOffset) {
  if (!recordAndOffset) return E_POINTER;
  recordAndOffset[0] = CurrentRecord();
  recordAndOffset[1] = offset;
  return S_OK;
}

HRESULT KymoCommentBase::SetPositionProvider(ICommentPositionProvider* provider) {
  // Detaching keeps the record the comment had, so it stays where it was shown.
  if (!provider && positionProvider) record = CurrentRecord();
  // No reference is taken, so a provider has to be detached with null before it is destroyed. The
  // record has to be saved before this line, while CurrentRecord() can still ask the old provider.
  positionProvider = provider;
  return S_OK;
}

// Without a provider the answer is S_FALSE, which passes SUCCEEDED(), and a null pointer. Callers
// must test the pointer. A provider returned here has a reference added for the caller, although
// the comment itself holds none.
HRESULT KymoCommentBase::GetPositionProvider(ICommentPositionProvider** out) {
  if (!out) return E_POINTER;
  *out = positionProvider;
  if (!positionProvider) return S_FALSE;
  positionProvider->AddRef();
  return S_OK;
}

// Summed in 64 bits, since the base may exceed an int32: base 5000000000 and offset 250 give
// 5000000250.
HRESULT KymoCommentBase::GetAbsoluteOffset(int64_t* out) {
  if (!out) return E_POINTER;
  *out = 0;
  if (!positionProvider) return E_FAIL;
  int64_t base = 0;
  positionProvider->GetAbsoluteBase(&base);
  *out = base + offset;
  return S_OK;
}

HRESULT KymoCommentBase::SetText(IQMKString* value) {
  text = QMK::String(value);
  return S_OK;
}

// Answers labelFlags, not the comment's text. A null `out` is accepted.
HRESULT KymoCommentBase::GetShowText(uint32_t* out) {
  if (out) *out = labelFlags;
  return S_OK;
}

// Orders by record, offset, flags, type, channel and then text; a later key counts only when all
// before it are equal. Equal comments answer true in both directions, so this is "greater or
// equal" and cannot serve directly as the strict "less" of a standard sort.
bool KymoCommentBase::IsNotLess(IKymoComment* other) {
  if (!other) return true;
  int32_t mine[2], theirs[2];
  int32_t myChannel = 0, theirChannel = 0;
  uint32_t myFlags = 0, theirFlags = 0;
  QMK::String myText, theirText;
  InfoOf(this, mine, &myChannel, &myFlags, &myText);
  InfoOf(other, theirs, &theirChannel, &theirFlags, &theirText);
  // Record and offset compare as unsigned, so a record of -1 becomes 4294967295 and sorts after
  // record 5. Flags compare as signed, so a value with the top bit set sorts before 0.
  int order = Compare(static_cast<uint32_t>(mine[0]), static_cast<uint32_t>(theirs[0]));
  if (!order) order = Compare(static_cast<uint32_t>(mine[1]), static_cast<uint32_t>(theirs[1]));
  if (!order) order = Compare(static_cast<int32_t>(myFlags), static_cast<int32_t>(theirFlags));
  if (!order) order = Compare(GetType(), other->GetType());
  if (!order) order = Compare(myChannel, theirChannel);
  if (order) return order > 0;
  return myText.View().compare(theirText.View()) >= 0;
}

// A null `other` counts as different, and the same object is recognised without reading it.
// Otherwise one differing field among those IsNotLess() compares is enough.
bool KymoCommentBase::IsDifferent(IKymoComment* other) {
  if (!other) return true;
  if (other == static_cast<IKymoComment*>(this)) return false;
  int32_t mine[2], theirs[2];
  int32_t myChannel = 0, theirChannel = 0;
  uint32_t myFlags = 0, theirFlags = 0;
  QMK::String myText, theirText;
  InfoOf(this, mine, &myChannel, &myFlags, &myText);
  InfoOf(other, theirs, &theirChannel, &theirFlags, &theirText);
  return !(myFlags == theirFlags && myChannel == theirChannel &&
           GetType() == other->GetType() && mine[0] == theirs[0] && mine[1] == theirs[1] &&
           myText.View() == theirText.View());
}

// The tick is the provider's base plus the offset: base 1000 and offset 25 give 1025. Without a
// provider `out` is still written, with -1, beside the error.
HRESULT KymoCommentBase::GetTick(int32_t* out) {
  if (!out) return E_POINTER;
  if (!positionProvider) {
    *out = -1;
    return E_FAIL;
  }
  int32_t base = 0;
  positionProvider->GetTickBase(&base);
  *out = base + offset;
  return S_OK;
}

HRESULT KymoCommentBase::SetTick(int32_t tick) {
  offset = tick;
  return S_OK;
}

HRESULT KymoCommentBase::GetTickPosition(TickPosition* out) {
  if (!out) return E_POINTER;
  if (!positionProvider) return E_FAIL;
  int32_t base = 0;
  positionProvider->GetTickBase(&base);
  int32_t positionRecord = INT_MAX;
  // INT_MAX stands for "no record known". It is set again here because a call that did not answer
  // S_OK may have changed the variable.
  if (positionProvider->GetPositionRecord(&positionRecord) != S_OK) positionRecord = INT_MAX;
  *out = TickPosition{offset + base, positionRecord};
  return S_OK;
}

// A missing provider is no error here, unlike in GetTick(): the tick reads -1 and the other values
// are still delivered. GetInfo() gets null for the position because the tick takes its place.
HRESULT KymoCommentBase::GetTickInfo(int32_t* tick, int32_t* channelOut, uint32_t* flagsOut,
                                     IQMKString** textOut) {
  if (tick) {
    *tick = -1;
    if (positionProvider) {
      int32_t base = 0;
      positionProvider->GetTickBase(&base);
      *tick = base + offset;
    }
  }
  return GetInfo(nullptr, channelOut, flagsOut, textOut);
}

HRESULT KymoCommentBase::GetChannel(int32_t* out) {
  if (out) *out = channel;
  return S_OK;
}

// ---- EventDataCommentTP ----

namespace KymoClient {

EventDataCommentTP::EventDataCommentTP(IUnknown* recordingData, const uint8_t* event,
                                       int32_t channelIn, TickPosition position,
                                       uint32_t eventTypeId)
    : eventPosition(position) {
  // GetType() answers this event type, while GetTypeId() answers the fixed id of the comment kind.
  type = eventTypeId;
  channel = channelIn;
  ComPtr<IRecordingData> data;
  if (recordingData) recordingData->QueryInterface(IRecordingData::kIid, data.OutVoid());
  // Placement comes before the early returns below, so a comment with no event type or draw class
  // still gets its position. When the lookup fails, record and offset keep their default of 0.
  if (data) {
    int32_t recordAndOffset[2] = {0, 0};
    if (SUCCEEDED(data->GetCommentEventPosition(position, recordAndOffset))) {
      record = recordAndOffset[0];
      offset = recordAndOffset[1];
    }
  }
  // Leaving here or below keeps the default colour 0xFFFFFF and an empty text; the comment itself
  // remains usable.
  if (eventTypeId == 0) return;
  IZEBObjectFactory* factory = FrameworkFactory();
  ComPtr<IPODEventDrawClass> drawer;
  if (!factory ||
      FAILED(factory->GetClassObject(eventTypeId, IPODEventDrawClass::kIid, drawer.OutVoid())) ||
      !drawer)
    return;
  drawer->GetEventColour(0, event, &colour);
  double recordValue = 0.0;
  if (data) data->GetSecondsPerTick(0xC0000000, position.record, &recordValue);
  IQMKString* description = nullptr;
  if (SUCCEEDED(drawer->GetEventText(0, data.Get(), position.record, event, recordValue,
                                     &description)))
    text.Attach(description);
  else if (description)
    description->Release();
}

// The event's tick is stored apart from `offset`, so it can be answered without a position
// provider, which the base version needs.
HRESULT EventDataCommentTP::GetTick(int32_t* out) {
  if (!out) return E_INVALIDARG;
  *out = eventPosition.tick;
  return S_OK;
}

HRESULT EventDataCommentTP::SetTick(int32_t tick) {
  eventPosition.tick = tick;
  return S_OK;
}

uint32_t EventDataCommentTP::GetTypeId() {
  return MsgIdClass<kEventCommentFamily, 18>::Id();
}

HRESULT EventDataCommentTP::GetTypeInfo(uint32_t* typeId, uint32_t* colourOut,
                                        uint32_t* reserved) {
  if (typeId) *typeId = GetTypeId();
  if (colourOut) *colourOut = colour;
  if (reserved) *reserved = 0;
  return S_OK;
}

HRESULT EventDataCommentTP::GetTickPosition(TickPosition* out) {
  if (!out) return E_INVALIDARG;
  *out = eventPosition;
  return S_OK;
}

}  // namespace KymoClient

// ---- ShowComment2Msg ----

ShowComment2Msg::ShowComment2Msg(IKymoCommentEx* commentIn, uint32_t flagsIn)
    : comment(commentIn), flags(flagsIn) {
  // This reference pairs with the one released in the destructor. Null is accepted, and
  // GetComment() then hands out null with S_OK.
  if (comment) comment->AddRef();
}

ShowComment2Msg::~ShowComment2Msg() {
  if (comment) comment->Release();
}

HRESULT ShowComment2Msg::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IMessage::kIid) {
    *out = static_cast<IMessage*>(this);
  } else if (iid == IShowComment2Message::kIid) {
    *out = static_cast<IShowComment2Message*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG ShowComment2Msg::Release() {
  // The count starts at 0, so a creator must call AddRef() before anyone calls Release(). The
  // result is kept in a local because the members are gone after the delete.
  const ULONG left = --count_;
  if (left == 0) delete this;
  return left;
}

HRESULT ShowComment2Msg::GetTarget(uint64_t* out) {
  if (out) *out = 0;
  return E_NOTIMPL;
}

HRESULT ShowComment2Msg::SetValue(const MsgValue*) { return E_NOTIMPL; }

HRESULT ShowComment2Msg::GetId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = FixedMessageId::kShowComment;
  return S_OK;
}

HRESULT ShowComment2Msg::GetFlags(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = kMessageFlags;
  return S_OK;
}

HRESULT ShowComment2Msg::GetValue(const MsgValue** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT ShowComment2Msg::SetSender(const void* value) {
  sender = value;
  return S_OK;
}

// Only addresses are compared; the sender is neither dereferenced nor kept alive. Until
// SetSender() is called, a null value matches.
HRESULT ShowComment2Msg::IsSender(const void* value, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = value == sender ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ShowComment2Msg::Clone(IMessage** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    auto* copy = new ShowComment2Msg(comment, flags);
    // The constructor takes no sender, so it is copied separately. The copy adds its own reference
    // to the comment, and either message may be released first.
    copy->sender = sender;
    copy->AddRef();
    *out = copy;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ShowComment2Msg::GetComment(IKymoCommentEx** out) {
  if (!out) return S_OK;
  *out = comment;
  if (comment) comment->AddRef();
  return S_OK;
}

HRESULT ShowComment2Msg::GetShowFlags(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = flags;
  return S_OK;
}

// ---- EventCommentSource ----

EventCommentSource::EventCommentSource(IRecordingData* data, int32_t recordIn, ChannelRef spec,
                                       int32_t start)
    : recordingData(data), record(recordIn), sourceSpec(spec), startTick(start) {
  // The empty slot lets index 0 mean "none" in NextEvent(). Source i therefore has its event in
  // candidates[i], but its reader and channel at i - 1.
  candidates.emplace_back();  // source 0 is reserved
  if (!recordingData) return;
  ComPtr<IChannelCalculationService> service;
  recordingData->QueryInterface(IChannelCalculationService::kIid, service.OutVoid());
  if (!service) return;
  // The walk counts from the first link and ends with the service's count, or at the first
  // link the service cannot give.
  int32_t linkCount = 0;
  for (int32_t i = 0; i == 0 || i < linkCount; ++i) {
    DisplayLinkRecord link{};
    if (FAILED(service->GetDisplayLink(nullptr, sourceSpec, i, &link, &linkCount))) break;
    if (static_cast<uint32_t>(link.linkType) != FixedMessageId::kSpikeMarkerLink) continue;
    if (SUCCEEDED(MakeIterator(link.target))) {
      // The channel noted is the one whose links are walked, not the calculation's index. Both
      // lists grow only after MakeIterator() has added a reader, which keeps the three vectors
      // aligned when a link is left out.
      channels.push_back(static_cast<int32_t>(sourceSpec.index));
      candidates.emplace_back();
    }
  }
}

HRESULT EventCommentSource::MakeIterator(ChannelRef calculation) {
  ComPtr<IUnknown> source;
  if (FAILED(recordingData->GetCalculationEventSource(calculation.kind, record,
                                                      static_cast<int32_t>(calculation.index),
                                                      source.Out())) ||
      !source)
    return E_FAIL;
  ComPtr<IEventSourceFactory> factory = source.As<IEventSourceFactory>();
  if (!factory) return E_FAIL;

  // A start tick between two of the source's own ticks begins at the next whole one. A
  // scale that cannot map ticks (zero or not finite) leaves the source out.
  EventTimeScale scale{1, 1, 0.0};
  // The preset scale is the identity: if the call writes nothing, f is 1, g equals startTick and
  // the start is not moved.
  factory->GetTimeScale(0, &scale);
  if (scale.d == 0) return E_FAIL;
  const double f = static_cast<double>(scale.n) / static_cast<double>(scale.d);
  if (f == 0.0 || !std::isfinite(f) || !std::isfinite(scale.base)) return E_FAIL;
  int32_t start = startTick;
  const double g = startTick * f + scale.base;
  if (g != std::floor(g)) {
    // With n = 1, d = 4, base 0 and startTick 10, f is 0.25 and g is 2.5, so moved is 3 / 0.25 + 1
    // = 13.
    const double moved = (std::floor(g) + 1 - scale.base) / f + 1;
    // Converting a double outside the int32 range is undefined in C++, so the range is tested
    // first. The negated form also turns away NaN.
    if (!(moved >= INT32_MIN && moved <= INT32_MAX)) return E_FAIL;
    start = static_cast<int32_t>(moved);
  }

  auto reader = std::make_unique<EventReader>();
  factory->CreateEnumerator(0x80000000, start, INT32_MAX, nullptr, reader->AttachEnumerator());
  if (reader->Idle()) return E_FAIL;
  int32_t index = 0;
  reader->enumerator->GetPosition(&index);
  // Reading the position may itself move an enumerator. One with ICalcEnum is put back by Seek().
  // For others a second read shows whether it moved; if so, FindEvent() is asked for the one-index
  // span from index to index + 1, and the position reported afterwards is kept.
  if (ComPtr<ICalcEnum> calc = reader->enumerator.As<ICalcEnum>()) {
    reader->position = index;
    calc->Seek(index);
  } else {
    int32_t now = index;
    reader->enumerator->GetPosition(&now);
    if (now != index) {
      reader->enumerator->FindEvent(0, index, index, index + 1);
      reader->enumerator->GetPosition(&now);
    }
    reader->position = now;
  }
  // The reader is stored only after every check has passed, so a failed call leaves `iterators`
  // unchanged.
  iterators.push_back(std::move(reader));
  return S_OK;
}

// Merges the sources by holding one waiting event for each and handing out the earliest. With
// ticks 120 and 95 waiting, 95 goes out, and the next call refills only that source while 120
// stays.
HRESULT EventCommentSource::NextEvent(std::shared_ptr<std::vector<uint8_t>>* out) {
  for (size_t i = 1; i < candidates.size(); ++i) {
    if (!candidates[i].empty()) continue;
    EventReader& reader = *iterators[i - 1];
    if (reader.Idle()) continue;
    reader.limit = limit;
    for (;;) {
      if (reader.AtBatchEnd() && !reader.FillBuffer()) break;
      const uint8_t* event = reader.Cursor();
      reader.Advance();
      // Events with a non-finite value or before startTick are dropped and reading goes on. The
      // bytes are copied before the buffer can be filled again.
      if (std::isfinite(QMKEventBase::ValueOf(event)) &&
          QMKEventBase::TickOf(event) >= startTick) {
        candidates[i].assign(event, event + reader.eventSize);
        break;
      }
    }
  }
  size_t best = 0;
  for (size_t i = 1; i < candidates.size(); ++i) {
    if (candidates[i].empty()) continue;
    // The strict comparison keeps the earlier source on equal ticks.
    if (best == 0 ||
        QMKEventBase::TickOf(candidates[i].data()) < QMKEventBase::TickOf(candidates[best].data()))
      best = i;
  }
  if (best == 0) return 1;
  chosen = static_cast<uint32_t>(best);
  if (out) *out = std::make_shared<std::vector<uint8_t>>(std::move(candidates[best]));
  // Emptying the slot is what makes the next call read from this source again. With a null `out`
  // the event is discarded.
  candidates[best].clear();
  return S_OK;
}

HRESULT EventCommentSource::MakeComment(IKymoCommentEx** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::shared_ptr<std::vector<uint8_t>> event;
  // The 1 passes SUCCEEDED(), so callers must compare with S_OK or test the pointer. Each call
  // uses up an event, so repeated calls walk forward through the sources.
  if (NextEvent(&event) != S_OK || !event) return 1;
  const TickPosition position{QMKEventBase::TickOf(event->data()), record};
  int32_t typeId = 0;
  // `chosen` was set by the NextEvent() call above and names the source of this event. A type id
  // left at 0 gives a comment without text and with the default colour.
  iterators[chosen - 1]->enumerator->GetEventTypeId(&typeId);
  try {
    auto* comment = new KymoClient::EventDataCommentTP(
        recordingData, event->data(), channels[chosen - 1], position,
        static_cast<uint32_t>(typeId));
    // This reference belongs to the caller, who has to release it.
    comment->AddRef();
    *out = comment;
    return S_OK;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

}  // namespace Neuvane
