// Spike comments (analysis/spike_comment.h): the search for the event at a spike among the
// calculations linked to a channel, the comment's slots and orderings, the show-comment
// message, and the document showing a selected spike's comment over the real host library.
#include "analysis/spike_comment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/detection/spike_event.h"
#include "host/framework/zeb_registry.h"
#include "sdk/zeb_ids.h"
#include "tests/analysis/fake_analysis_host.h"
#include "tests/analysis/spike_doc_test_support.h"

namespace {

using Neuvane::EventCommentSource;
using Neuvane::ShowComment2Msg;
using Neuvane::KymoClient::EventDataCommentTP;
using neuvane_test::FakeRecordingData;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Event {
  int32_t tick;
  double value;
};

// Lays an event out in 16 bytes: the tick in bytes 0..3 and the bits of the value in bytes 8..15,
// both lowest byte first, with 4..7 left zero. Tick 300 (0x12C) begins with 0x2C, 0x01. Shifting
// byte by byte gives the same layout whatever the machine's byte order.
std::vector<uint8_t> Bytes(const Event& e) {
  std::vector<uint8_t> bytes(16, 0);
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(e.tick >> (8 * i));
  uint64_t bits;
  std::memcpy(&bits, &e.value, 8);
  for (int i = 0; i < 8; ++i) bytes[8 + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
  return bytes;
}

// Events of one calculation from a start tick, two at a time.
class ListEnum : public platform::ComObject<ListEnum, IEnumEventEx> {
 public:
  // Events must be given in tick order, since the skip stops at the first one at or after the
  // start and does not look behind it.
  ListEnum(std::vector<Event> events, int32_t start) : events_(std::move(events)) {
    while (next_ < events_.size() && events_[next_].tick < start) ++next_;
  }
  // Gives at most two events a call, and fewer if the buffer has no room for another whole 16
  // bytes: 31 bytes take one. A caller with a larger buffer must therefore call again to see the
  // third event. The position is the tick of the last event given, or INT32_MAX with S_FALSE when
  // none is left.
  HRESULT Next(int32_t bytes, int32_t, void* buffer, int32_t* count, int32_t* position) override {
    int32_t got = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (got < 2 && (got + 1) * 16 <= bytes && next_ < events_.size()) {
      const auto b = Bytes(events_[next_++]);
      std::memcpy(out + got * 16, b.data(), 16);
      ++got;
    }
    *count = got;
    *position = got ? events_[next_ - 1].tick : INT32_MAX;
    return got ? S_OK : S_FALSE;
  }
  HRESULT FindEvent(int32_t, int32_t, int32_t, int32_t) override { return S_OK; }
  HRESULT GetPosition(int32_t* out) override {
    *out = static_cast<int32_t>(next_);
    return S_OK;
  }
  HRESULT QueryValue6(int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT Clone(IEnumEventEx**) override { return E_NOTIMPL; }
  HRESULT GetEventSize(int32_t* out) override {
    *out = 16;
    return S_OK;
  }
  HRESULT GetEventTypeId(int32_t* out) override {
    *out = 0;
    return S_OK;
  }
  HRESULT QueryValue10(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetTimingInfo(EventTimingRecord*, int32_t, int32_t) override { return E_NOTIMPL; }

 private:
  std::vector<Event> events_;
  size_t next_ = 0;
};

class ListSource : public platform::ComObject<ListSource, IEventSourceFactory> {
 public:
  explicit ListSource(std::vector<Event> events) : events(std::move(events)) {}
  // Each enumerator gets its own copy of the events, so reading one does not move another. The
  // start is noted on every call, which lets a test see both the tick the search worked out and
  // whether it opened the source at all.
  HRESULT CreateEnumerator(uint32_t, int32_t start, int32_t, void*, IUnknown** out) override {
    starts.push_back(start);
    *out = static_cast<IEnumEventEx*>(ListEnum::Create(events, start));
    return S_OK;
  }
  HRESULT GetTimeScale(uint32_t, EventTimeScale* out) override {
    *out = scale;
    return S_OK;
  }
  std::vector<Event> events;
  // One to one with base zero, so a start tick passes unchanged unless a test sets another scale.
  EventTimeScale scale{1, 1, 0.0};
  std::vector<int32_t> starts;
};

class CommentSearch : public ::testing::Test {
 protected:
  // AddLink(): a spike-marker link (or another type) to calculation index, with its events.
  ListSource* AddLink(uint32_t index, std::vector<Event> events,
                      int32_t type = static_cast<int32_t>(FixedMessageId::kSpikeMarkerLink)) {
    // The link and the source are stored apart and joined by the calculation's index. The order of
    // AddLink() calls is the order in which the search walks the links.
    data->links.push_back({ChannelRef{index, kChannelKindCalculated}, type, 0});
    auto* source = static_cast<ListSource*>(ListSource::Create(std::move(events)));
    // The recording data takes over the only reference. The pointer returned is borrowed and holds
    // only as long as that data keeps the source.
    data->eventSources[index] = ComPtr<IUnknown>::Adopt(source);
    return source;
  }
  ComPtr<FakeRecordingData> data = FakeRecordingData::Make();
};

// Gives the tick of the next event found, or -1 when the search ends or fails. The tests use no
// negative event ticks, so -1 cannot be mistaken for one.
int32_t FoundTick(EventCommentSource& search) {
  std::shared_ptr<std::vector<uint8_t>> event;
  if (search.NextEvent(&event) != S_OK) return -1;
  return QMKEventBase::TickOf(event->data());
}

TEST_F(CommentSearch, TakesTheEarliestFiniteEventAtOrAfterTheStart) {
  // The chosen number counts links from 1, with 0 for no event found. In the first case 90 lies
  // before the start of 100, which leaves 120 against 118, so the second link wins.
  struct Case {
    const char* what;
    std::vector<Event> first, second;
    int32_t tick;
    uint32_t chosen;
  } cases[] = {
      {"the smaller tick of two links", {{90, 1}, {120, 1}}, {{118, 1}}, 118, 2},
      {"equal ticks: the first link", {{130, 1}}, {{130, 2}}, 130, 1},
      {"a NaN value is skipped", {{101, kNaN}, {140, 1}}, {{150, 1}}, 140, 1},
      {"an infinite value is skipped", {{101, INFINITY}}, {{150, 1}}, 150, 2},
      {"nothing at or after the start", {{50, 1}}, {}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // AddLink() only appends, so each case needs fresh data or it would also search the links of
    // the cases before it.
    data = FakeRecordingData::Make();
    AddLink(7, c.first);
    AddLink(8, c.second);
    EventCommentSource search(data.Get(), 0, ChannelRef{1, kChannelKindDocument}, 100);
    // A source counts as soon as it can be opened, even if it has no event to give, as in the last
    // case.
    ASSERT_EQ(search.iterators.size(), 2u);
    EXPECT_EQ(FoundTick(search), c.tick);
    EXPECT_EQ(search.chosen, c.chosen);
  }
}

TEST_F(CommentSearch, NextEventReadsOnFromTheChosenSource) {
  // After 110 the first source stands at 130 and the second at 120. Only the source that was
  // chosen may move on; moving both would lose 120 or 130.
  AddLink(7, {{110, 1}, {130, 1}});
  AddLink(8, {{120, 1}});
  EventCommentSource search(data.Get(), 0, ChannelRef{1, kChannelKindDocument}, 100);
  EXPECT_EQ(FoundTick(search), 110);
  EXPECT_EQ(FoundTick(search), 120);
  EXPECT_EQ(FoundTick(search), 130);
  EXPECT_EQ(FoundTick(search), -1);
}

TEST_F(CommentSearch, LinksOfOtherTypesAndCalculationsWithoutSourcesAreSkipped) {
  // This event is earlier than the one expected below, so a search that ignored the link type
  // would find 110.
  AddLink(7, {{110, 1}}, 0x801D0002);
  // Index 9 has the right link type but no entry among the event sources. The search must ask for
  // it, get nothing and go on to the next link.
  data->links.push_back({ChannelRef{9, kChannelKindCalculated},
                         static_cast<int32_t>(FixedMessageId::kSpikeMarkerLink), 0});
  AddLink(8, {{120, 1}});
  EventCommentSource search(data.Get(), 3, ChannelRef{1, kChannelKindDocument}, 100);
  ASSERT_EQ(search.iterators.size(), 1u);
  EXPECT_EQ(search.channels, std::vector<int32_t>{1});
  EXPECT_EQ(FoundTick(search), 120);
  // Only the marker links were asked for sources, in the search's record.
  ASSERT_EQ(data->eventSourceCalls.size(), 2u);
  // Index 7 does not appear, since its link type rules it out before any source is asked for.
  EXPECT_EQ(data->eventSourceCalls[0].index, 9);
  EXPECT_EQ(data->eventSourceCalls[1].start.record, 3);
}

TEST_F(CommentSearch, TheLinkWalkCountsFromTheFirstLinkAndStopsWhenTheServiceFails) {
  // No links: the first call is still made, and only it.
  {
    EventCommentSource search(data.Get(), 0, ChannelRef{1, kChannelKindDocument}, 0);
    EXPECT_EQ(data->linkRequests, 1);
    EXPECT_TRUE(search.iterators.empty());
  }
  AddLink(7, {{10, 1}});
  AddLink(8, {{5, 1}});
  AddLink(9, {{1, 1}});
  // The search above already counted one request on the same data.
  data->linkRequests = 0;
  // The second request fails, which ends the walk and keeps what was found so far. Ticks 5 and 1
  // are earlier than 10, but their links are not reached.
  data->failLinkAt = 1;
  EventCommentSource search(data.Get(), 0, ChannelRef{1, kChannelKindDocument}, 0);
  EXPECT_EQ(data->linkRequests, 2);
  EXPECT_EQ(search.iterators.size(), 1u);
  EXPECT_EQ(FoundTick(search), 10);
}

TEST_F(CommentSearch, TheTimeScaleMovesTheStartAndAnUnusableScaleSkipsTheSource) {
  // The requested start is 101 throughout. What changes is the start the source is opened with,
  // which is read back from the source rather than from the search. The last three scales cannot
  // be used to convert a tick.
  struct Case {
    const char* what;
    EventTimeScale scale;
    int32_t start;  // -1: the source is skipped
  } cases[] = {
      {"whole ticks", {1, 1, 0.0}, 101},
      {"half ticks: past the next whole one", {1, 2, 0.0}, 103},
      {"a zero divisor", {1, 0, 0.0}, -1},
      {"a zero scale", {0, 5, 0.0}, -1},
      {"a base that is not finite", {1, 2, kNaN}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data = FakeRecordingData::Make();
    ListSource* source = AddLink(7, {{200, 1}});
    source->scale = c.scale;
    EventCommentSource search(data.Get(), 0, ChannelRef{1, kChannelKindDocument}, 101);
    if (c.start < 0) {
      EXPECT_TRUE(search.iterators.empty());
      // The source must not be opened at all; opening it and dropping the enumerator would leave a
      // start here.
      EXPECT_TRUE(source->starts.empty());
    } else {
      EXPECT_EQ(source->starts, std::vector<int32_t>{c.start});
    }
  }
}

TEST_F(CommentSearch, MakeCommentDescribesTheChosenEvent) {
  data->tellsPositions = true;
  AddLink(7, {{150, 1}});
  EventCommentSource search(data.Get(), 2, ChannelRef{4, kChannelKindDocument}, 100);
  // MakeComment() hands out a reference through this pointer, and Adopt() takes charge of it so
  // that it is released at the end of the test.
  IKymoCommentEx* made = nullptr;
  ASSERT_EQ(search.MakeComment(&made), S_OK);
  ComPtr<IKymoCommentEx> comment = ComPtr<IKymoCommentEx>::Adopt(made);
  TickPosition at{};
  ASSERT_EQ(comment->GetTickPosition(&at), S_OK);
  // The tick comes from the event and the record from the search's own argument, 2. GetInfo()
  // gives the same pair the other way round, record first.
  EXPECT_EQ(at, (TickPosition{150, 2}));
  EXPECT_EQ(comment->GetChannel(), 4);
  int32_t info[2] = {};
  comment->GetInfo(info, nullptr, nullptr, nullptr);
  EXPECT_EQ(info[0], 2);
  EXPECT_EQ(info[1], 150);
  // The first call used up the only event. A further call answers 1 and clears the pointer, so a
  // caller cannot go on using the earlier comment by mistake.
  EXPECT_EQ(search.MakeComment(&made), 1);
  EXPECT_EQ(made, nullptr);
}

// ---- the comment's slots ----

class Provider : public platform::ComObject<Provider, ICommentPositionProvider> {
 public:
  HRESULT GetPositionRecord(int32_t* out) override {
    *out = positionRecord;
    return S_OK;
  }
  HRESULT GetTickBase(int32_t* out) override {
    *out = tickBase;
    return S_OK;
  }
  HRESULT GetRecord(int32_t* out) override {
    *out = record;
    return S_OK;
  }
  HRESULT GetAbsoluteBase(int64_t* out) override {
    *out = absoluteBase;
    return S_OK;
  }
  // The two records and the two bases all differ, so a result shows which getter it came from: 6
  // belongs to the tick position, 5 to the position pair.
  int32_t positionRecord = 6, tickBase = 1000, record = 5;
  int64_t absoluteBase = 1'000'000;
};

// A plain comment, as the base class answers.
class PlainComment : public Neuvane::EventCommentBase {
 public:
  uint32_t GetTypeId() override { return 0; }
  HRESULT GetTypeInfo(uint32_t*, uint32_t*, uint32_t*) override { return E_NOTIMPL; }
};

ComPtr<PlainComment> Plain(int32_t record, int32_t offset, const char16_t* text = u"") {
  // The constructor adds the first reference to the new object, where Adopt() would expect one to
  // be there already.
  ComPtr<PlainComment> c(new PlainComment);
  c->record = record;
  c->offset = offset;
  c->text = text;
  return c;
}

TEST(SpikeComment, TicksAndPositionsWithAndWithoutAProvider) {
  ComPtr<PlainComment> plain = Plain(3, 40);
  int32_t tick = 0;
  EXPECT_EQ(plain->GetTick(&tick), E_FAIL);
  // A failed GetTick() still writes its output: 0 becomes -1, so the caller is not left with a
  // tick that looks valid.
  EXPECT_EQ(tick, -1);
  int64_t absolute = 7;
  EXPECT_EQ(plain->GetAbsoluteOffset(&absolute), E_FAIL);
  TickPosition at{};
  EXPECT_EQ(plain->GetTickPosition(&at), E_FAIL);
  // A pointer that is not null and is never followed, there only to show that the call clears it.
  ICommentPositionProvider* none = reinterpret_cast<ICommentPositionProvider*>(1);
  EXPECT_EQ(plain->GetPositionProvider(&none), S_FALSE);
  EXPECT_EQ(none, nullptr);

  ComPtr<Provider> provider(new Provider);
  plain->SetPositionProvider(provider.Get());
  EXPECT_EQ(plain->GetTick(&tick), S_OK);
  // The comment's offset of 40 is relative to the provider: 1000 + 40 as a tick, 1,000,000 + 40 as
  // an absolute offset.
  EXPECT_EQ(tick, 1040);
  EXPECT_EQ(plain->GetAbsoluteOffset(&absolute), S_OK);
  EXPECT_EQ(absolute, 1'000'040);
  EXPECT_EQ(plain->GetTickPosition(&at), S_OK);
  // The record is the provider's position record, neither the 3 the comment was made with nor the
  // 5 from GetRecord().
  EXPECT_EQ(at, (TickPosition{1040, 6}));
  int32_t pair[2] = {};
  plain->GetPositionPair(pair);
  EXPECT_EQ(pair[0], 5);
  EXPECT_EQ(pair[1], 40);
  // The other interface must give the same tick. The outputs that are not wanted may be null.
  int32_t qmkTick = 0;
  static_cast<IQMKComment*>(plain.Get())->GetTickInfo(&qmkTick, nullptr, nullptr, nullptr);
  EXPECT_EQ(qmkTick, 1040);

  // Detaching keeps the provider's record.
  plain->SetPositionProvider(nullptr);
  // The comment was made with record 3. Letting go of the provider stores its 5, so the pair stays
  // the same with or without it.
  EXPECT_EQ(plain->record, 5);
  plain->GetPositionPair(pair);
  EXPECT_EQ(pair[0], 5);

  // The event comment answers its event's tick and position instead.
  ComPtr<EventDataCommentTP> event(
      new EventDataCommentTP(nullptr, Bytes({77, 1}).data(), 2, TickPosition{77, 1}, 0));
  // No provider was set, yet the call succeeds where the plain comment failed, because the tick
  // comes from the event itself.
  EXPECT_EQ(event->GetTick(&tick), S_OK);
  EXPECT_EQ(tick, 77);
  EXPECT_EQ(event->GetTick(nullptr), E_INVALIDARG);
  EXPECT_EQ(event->GetTickPosition(&at), S_OK);
  EXPECT_EQ(at, (TickPosition{77, 1}));
  EXPECT_EQ(event->colour, 0xFFFFFFu);
}

TEST(SpikeComment, AnswersItsInterfacesAtOneObject) {
  ComPtr<PlainComment> c = Plain(0, 0);
  ComPtr<IKymoComment> plain = c.As<IKymoComment>();
  ComPtr<IKymoCommentEx> ex = c.As<IKymoCommentEx>();
  ComPtr<IQMKComment> qmk = c.As<IQMKComment>();
  ASSERT_TRUE(plain && ex && qmk);
  // The extended interface converts to the plain one at the same address, so a caller may compare
  // either pointer to identify the comment.
  EXPECT_EQ(static_cast<IKymoComment*>(ex.Get()), plain.Get());
  EXPECT_FALSE(c.As<IMessage>());
}

TEST(SpikeComment, IsDifferentComparesEveryField) {
  ComPtr<PlainComment> a = Plain(1, 10, u"spike");
  struct Case {
    const char* what;
    ComPtr<PlainComment> other;
    bool different;
  } cases[] = {
      {"itself", a, false},
      {"an equal copy", Plain(1, 10, u"spike"), false},
      {"another text", Plain(1, 10, u"spikes"), true},
      {"another offset", Plain(1, 11, u"spike"), true},
      {"another record", Plain(2, 10, u"spike"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(a->IsDifferent(c.other.Get()), c.different);
  }
  // Plain() has no argument for the flags, so this field is tested on its own after the table.
  ComPtr<PlainComment> flagged = Plain(1, 10, u"spike");
  flagged->flags = 1;
  EXPECT_TRUE(a->IsDifferent(flagged.Get()));
}

TEST(SpikeComment, IsNotLessOrdersByUnsignedPositionThenFieldsThenText) {
  // The relation is "greater than or equal": equal comments are not less in either direction.
  // Record decides first, then offset, and text only when the rest is equal. Offset -1 counts as
  // 0xFFFFFFFF and so lies above 6.
  struct Case {
    const char* what;
    ComPtr<PlainComment> mine, other;
    bool notLess;
  } cases[] = {
      {"record before offset", Plain(2, 0), Plain(1, 500), true},
      {"a smaller record", Plain(1, 500), Plain(2, 0), false},
      {"a smaller offset", Plain(1, 5), Plain(1, 6), false},
      {"a negative offset is large", Plain(1, -1), Plain(1, 6), true},
      {"equal", Plain(1, 5, u"a"), Plain(1, 5, u"a"), true},
      {"a smaller text", Plain(1, 5, u"a"), Plain(1, 5, u"b"), false},
      {"a longer text", Plain(1, 5, u"ab"), Plain(1, 5, u"a"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.mine->IsNotLess(c.other.Get()), c.notLess);
  }
  // Unlike the offset, the channel is compared with its sign. As an unsigned number -1 would be
  // the larger, and both expectations below would turn round.
  ComPtr<PlainComment> high = Plain(1, 5), low = Plain(1, 5);
  high->channel = 1;
  low->channel = -1;
  EXPECT_TRUE(high->IsNotLess(low.Get()));
  EXPECT_FALSE(low->IsNotLess(high.Get()));
}

// ---- the message ----

TEST(ShowCommentMessage, CarriesItsCommentAndClonesShareIt) {
  ComPtr<PlainComment> comment = Plain(0, 0);
  // Counts are compared with this starting value, so the test does not depend on how many
  // references the helper left.
  const LONG before = comment->RefCount();
  auto* message = new ShowComment2Msg(comment.Get(), 0x60000000);
  ComPtr<IMessage> held(static_cast<IMessage*>(message));
  EXPECT_EQ(comment->RefCount(), before + 1);
  uint32_t value = 0;
  held->GetId(&value);
  EXPECT_EQ(value, 0x800C005Au);
  held->GetFlags(&value);
  EXPECT_EQ(value, 1u);
  uint64_t target = 0;
  EXPECT_EQ(held->GetTarget(&target), E_NOTIMPL);

  ComPtr<IShowComment2Message> show = held.As<IShowComment2Message>();
  ASSERT_TRUE(show);
  show->GetShowFlags(&value);
  EXPECT_EQ(value, 0x60000000u);
  // A null output is accepted with success, and no reference may be added for it, or the final
  // count would be too high.
  EXPECT_EQ(show->GetComment(nullptr), S_OK);
  IKymoCommentEx* got = nullptr;
  show->GetComment(&got);
  EXPECT_EQ(got, static_cast<IKymoCommentEx*>(comment.Get()));
  // GetComment() adds a reference for the caller, which has to be given back by hand with a raw
  // pointer.
  got->Release();

  // Only the address of this variable matters: a sender is recognised by its pointer and is not
  // read through it.
  int key = 0;
  held->SetSender(&key);
  IMessage* made = nullptr;
  ASSERT_EQ(message->Clone(&made), S_OK);
  ComPtr<IMessage> clone = ComPtr<IMessage>::Adopt(made);
  // One more reference on the same comment: the clone points to it and does not make a second one.
  // The clone also takes over the sender, as the next check shows.
  EXPECT_EQ(comment->RefCount(), before + 2);
  VARIANT_BOOL same = 0;
  clone->IsSender(&key, &same);
  EXPECT_EQ(same, VARIANT_TRUE);
  clone->IsSender(nullptr, &same);
  EXPECT_EQ(same, VARIANT_FALSE);
  ComPtr<IKymoCommentEx> cloned;
  clone.As<IShowComment2Message>()->GetComment(cloned.Out());
  EXPECT_EQ(cloned.Get(), static_cast<IKymoCommentEx*>(comment.Get()));
  cloned.Reset();

  // Starts out non-null, so the null check after the failed query proves that the output was
  // cleared, as COM requires.
  void* none = &key;
  EXPECT_EQ(held->QueryInterface(IQMKComment::kIid, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // Each holder of the message or its clone has to go before the last count, since a single one
  // left would keep the comment referenced.
  clone.Reset();
  show.Reset();
  held.Reset();
  EXPECT_EQ(comment->RefCount(), before);
}

// ---- the document over the real host ----

// Takes every show-comment message the router offers.
class CommentCatcher : public platform::ComObject<CommentCatcher, IMessageHandler> {
 public:
  // Returns 1 for a message it takes and 0 for one it leaves to others. The id is checked before
  // the interface is asked for, and a message that has the id without the interface is left alone
  // as well.
  HRESULT HandleMessage(IMessage* message) override {
    uint32_t id = 0;
    message->GetId(&id);
    if (id != FixedMessageId::kShowComment) return 0;
    ComPtr<IShowComment2Message> show;
    message->QueryInterface(IShowComment2Message::kIid, show.OutVoid());
    if (!show) return 0;
    show->GetShowFlags(&flags);
    // Keeps a reference to the latest comment, so a test can examine it after the message itself
    // is gone.
    show->GetComment(comment.Out());
    ++count;
    return 1;
  }
  HRESULT AddChild(IMessageHandler*) override { return E_NOTIMPL; }
  HRESULT RemoveChild(IMessageHandler*) override { return E_NOTIMPL; }
  HRESULT SetParent(IMessageHandler*) override { return S_OK; }
  HRESULT GetOrigin(IMessageHandler** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  bool ShouldHandle(IMessage*) override { return true; }
  ComPtr<IKymoCommentEx> comment;
  uint32_t flags = 0;
  int count = 0;
};

class DocumentComment : public neuvane_test::SyntheticAnalysis {
 protected:
  // The base class comes first because it provides the document. The catcher is registered before
  // the analysis runs, so a comment sent during that step would be counted too, and the tests rely
  // on the count starting at zero.
  void SetUp() override {
    SyntheticAnalysis::SetUp();
    catcher = ComPtr<CommentCatcher>::Adopt(
        static_cast<CommentCatcher*>(static_cast<IMessageHandler*>(CommentCatcher::Create())));
    zeb::AddHandlerTree(catcher.Get());
    ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
    ASSERT_GT(doc->spikeData->SpikeCount(), 2u);
  }
  void TearDown() override {
    // The order matters. The router gives up its comment first, then the catcher is taken out of
    // the handler tree while it is still alive, and only then is it released, before the base
    // class takes its own part down.
    zeb::ClearRoutedMessages();  // lets go of the comment shown
    zeb::RemoveHandlerTree(catcher.Get());
    catcher.Reset();
    SyntheticAnalysis::TearDown();
  }
  ComPtr<CommentCatcher> catcher;
};

TEST_F(DocumentComment, SelectingASpikeShowsItsDetectorEvent) {
  const TickPosition spike = doc->spikeData->Positions()[2];
  ASSERT_TRUE(doc->SetSelectedSpike(2, true));
  ASSERT_EQ(catcher->count, 1);
  EXPECT_EQ(catcher->flags, 0x60000000u);
  ASSERT_TRUE(catcher->comment);
  TickPosition at{};
  ASSERT_EQ(catcher->comment->GetTickPosition(&at), S_OK);
  // The comment is built from the detector's event, not from the stored spike, so this shows that
  // the search found the very event the spike came from.
  EXPECT_EQ(at, spike);
  EXPECT_EQ(catcher->comment->GetChannel(), doc->CurrentChannel());
  int32_t info[2] = {};
  catcher->comment->GetInfo(info, nullptr, nullptr, nullptr);
  EXPECT_EQ(info[0], spike.record);
  EXPECT_EQ(info[1], spike.tick);
  // The host's router keeps what it was asked to show.
  const zeb::ShownComment shown = zeb::LastShownComment();
  EXPECT_EQ(shown.comment.Get(), catcher->comment.Get());
  EXPECT_EQ(shown.flags, 0x60000000u);

  // Without the comment asked for, or without markers, nothing is sent.
  ASSERT_TRUE(doc->SetSelectedSpike(1, false));
  // The selection itself still succeeds in both calls; only the message is held back. The count
  // therefore stays at the 1 from the first selection.
  doc->settings->showSpikeMarkers = false;
  ASSERT_TRUE(doc->SetSelectedSpike(1, true));
  EXPECT_EQ(catcher->count, 1);
}

TEST_F(DocumentComment, AHostCommentSelectsItsSpikeWithoutAComment) {
  const TickPosition spike = doc->spikeData->Positions()[3];
  // The type and the position must both fit. The second case keeps the tick but moves it to record
  // 99, behind the last spike, so there is no spike to select.
  struct Case {
    const char* what;
    uint32_t typeId;
    TickPosition position;
    int32_t selected;
  } cases[] = {
      {"another event type", Neuvane::GetSpikeEventTypeId() + 1, spike, -1},
      {"past every spike", Neuvane::GetSpikeEventTypeId(), {spike.tick, 99}, -1},
      {"the spike's event", Neuvane::GetSpikeEventTypeId(), spike, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so a spike selected earlier cannot pass for a result of this one.
    doc->selectedSpike = -1;
    // The byte vector is a temporary that ends with this statement, so the pointer into it is good
    // for the constructor call only.
    ComPtr<EventDataCommentTP> comment(
        new EventDataCommentTP(nullptr, Bytes({c.position.tick, 1}).data(), 1, c.position, 0));
    comment->type = c.typeId;
    doc->OnHostEventSelected(static_cast<IKymoCommentEx*>(comment.Get()));
    EXPECT_EQ(doc->selectedSpike, c.selected);
  }
  // The comment came from the host, so selecting its spike must not send a comment back for the
  // same event.
  EXPECT_EQ(catcher->count, 0);
}

}  // namespace
