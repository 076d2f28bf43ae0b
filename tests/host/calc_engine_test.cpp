// The calculation engine over two small enumerator classes registered with the framework, as a
// module registers its own: "Crossings" reads samples and marks upward crossings of a level,
// "EveryNth" reads another calculation's events and passes every n-th one.
#include "host/calc_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
#include <sstream>

#include "foundation/qmk_string.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "platform/com/com_object.h"
#include "platform/com/oleauto.h"
#include "sdk/sample_source.h"
#include "tests/support/fake_unknown.h"

namespace {

using Kymora::CalcEngine;
using Kymora::CalcError;
using Kymora::Recording;
using testing::ElementsAre;

QMK::String Text(const char* text) { return QMK::String(text, 0); }

// Copies the characters, so the call log can keep a text after the string object is gone.
std::string Utf8(IQMKString* text) {
  QMK::String string(text);
  return std::string(string.View().begin(), string.View().end());
}

// The source parameters of both test classes carry the range 0 to 0; the other ranges are the
// limits that arguments are checked against.
struct ParamSpec {
  const char* name;
  double lower;
  double upper;
};

// What the enumerators of a class were told, for the tests to read.
struct CallLog {
  std::vector<std::string> parameterTexts;
  // One entry per Setup call, in call order, so a test can tell a record that was set up again
  // from one that was served from an earlier setup.
  std::vector<int32_t> setupRecords;
  // Pairs of first record and end record, the end not included: (0, 1) is record 0 alone.
  std::vector<std::pair<int32_t, int32_t>> invalidations;
};

class FakeEnumerator;

// One class plays both functions, with kind_ choosing the behaviour. The enumerators it creates
// keep a bare pointer to it and write to its log, so it must outlive them, and the log mixes the
// calls of all enumerators of the class.
class FakeClass final
    : public test_support::FakeUnknown<ICalcEnumClass2, ICalcNumericParamsFuncClass> {
 public:
  enum class Kind { kCrossings, kEveryNth };

  FakeClass(Kind kind, uint32_t typeId, const char* name, const char* alias,
            std::vector<ParamSpec> params, int32_t textFlags)
      : kind_(kind),
        typeId_(typeId),
        name_(name),
        alias_(alias),
        params_(std::move(params)),
        textFlags_(textFlags) {}

  HRESULT GetTypeId(uint32_t* out) override {
    *out = typeId_;
    return S_OK;
  }
  HRESULT GetCategory(const GUID** out) override {
    *out = &kCalcEnumCategory;
    return S_OK;
  }
  // Frees what the slot held before overwriting it, so *out must come in as null or as a BSTR the
  // caller owns.
  HRESULT GetName(BSTR* out) override {
    SysFreeString(*out);
    *out = SysAllocString(Text(name_).CStr());
    return S_OK;
  }
  // S_FALSE is a success code too, so a caller has to compare with S_OK; SUCCEEDED would be true
  // for a foreign category as well.
  HRESULT IsCategory(const GUID* category) override {
    return category && *category == kCalcEnumCategory ? S_OK : S_FALSE;
  }
  HRESULT GetFunctionName(IQMKString** out) override {
    *out = Text(name_).AddRefRep();
    return S_OK;
  }
  HRESULT GetDescription(IQMKString** out) override {
    *out = Text("a test function").AddRefRep();
    return S_OK;
  }
  HRESULT GetClassFlags(int32_t* out) override {
    *out = 0;
    return S_OK;
  }
  HRESULT Unused10(void*, void*, void*, void*, void*, void*, int32_t* out) override {
    *out = 0;
    return E_NOTIMPL;
  }
  // Defined below FakeEnumerator, because creating one needs the complete type.
  HRESULT CreateInstance(IUnknown* context, ICalcEnum** out) override;
  HRESULT CreateAggregated(IUnknown*, IUnknown*, IUnknown** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetAliasCount(int32_t* out) override {
    *out = 1;
    return S_OK;
  }
  HRESULT GetAlias(int32_t index, IQMKString** out) override {
    if (index != 0) return E_INVALIDARG;
    *out = Text(alias_).AddRefRep();
    return S_OK;
  }
  // Each output is optional, and a null pointer skips it.
  HRESULT GetFunctionInfo(IQMKString** name, int32_t* typeId, int32_t* count, int32_t* v1,
                          int32_t* v2, int32_t* v3) override {
    if (name) *name = Text(name_).AddRefRep();
    if (typeId) *typeId = static_cast<int32_t>(typeId_);
    if (count) *count = static_cast<int32_t>(params_.size());
    if (v1) *v1 = 1;
    // The two classes differ here, and so do the texts the tests expect: Crossings gets its name
    // and a source number ahead of the numbers, as in "Cross 0 1e-05 1", while EveryNth, with 0,
    // gets just "3".
    if (v2) *v2 = textFlags_;
    if (v3) *v3 = 0x40000000;
    return S_OK;
  }
  // The upper limit comes before the lower one, the reverse of ParamSpec. Both are double
  // pointers, so swapping them still compiles.
  HRESULT GetParamInfo(int32_t index, double* upper, double* lower, int32_t* flags,
                       IQMKString** name) override {
    if (index < 0 || index >= static_cast<int32_t>(params_.size())) return E_INVALIDARG;
    if (upper) *upper = params_[index].upper;
    if (lower) *lower = params_[index].lower;
    if (flags) *flags = 0;
    if (name) *name = Text(params_[index].name).AddRefRep();
    return S_OK;
  }
  // Crossings read sampled channels (bit 31 clear), EveryNth event channels (bit 30 clear).
  HRESULT CheckSourceFlags(int32_t which, int32_t flags) override {
    if (which) return E_INVALIDARG;
    const uint32_t bit = kind_ == Kind::kCrossings ? 0x80000000u : 0x40000000u;
    // The answer runs against the usual HRESULT reading: 1 accepts the source and 0 refuses it.
    // For Crossings, flags with bit 31 set give 0, so an event channel is turned down.
    return (static_cast<uint32_t>(flags) & bit) ? 0 : 1;
  }

  Kind kind_;
  CallLog log;
  // A bare pointer without a reference, good for comparing with null but not for calling through
  // later.
  IUnknown* lastContext = nullptr;

 private:
  uint32_t typeId_;
  const char* name_;
  const char* alias_;
  std::vector<ParamSpec> params_;
  int32_t textFlags_;
};

// One enumerator of either kind; events are the 16-byte plain events.
class FakeEnumerator final : public platform::ComObject<FakeEnumerator, ICalcEnum, IEnumEventEx> {
 public:
  explicit FakeEnumerator(FakeClass* owner) : owner_(owner) {}

  HRESULT GetTypeId(int32_t* out) override {
    *out = 0;
    return S_OK;
  }
  HRESULT GetClass(ICalcEnumClass2** out) override {
    *out = owner_;
    return S_OK;
  }
  // Crossings reads "Cross 0 0.5 1" as a word, a source number and the level 0.5, and leaves the
  // final mode unread. EveryNth reads a single number, so "3" sets every_ to 3.
  HRESULT SetParameters(IQMKString* text, int32_t* flags) override {
    const std::string parameters = Utf8(text);
    owner_->log.parameterTexts.push_back(parameters);
    std::istringstream in(parameters);
    if (owner_->kind_ == FakeClass::Kind::kCrossings) {
      std::string word;
      int source = 0;
      in >> word >> source >> level_;
    } else {
      in >> every_;
    }
    if (flags) *flags = 0x40000000;
    return S_OK;
  }
  HRESULT GetParameters(IQMKString** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT Clone(IUnknown*, ICalcEnum** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT Setup(int32_t record, uint32_t count, IUnknown** sources, void*, double,
                int32_t) override {
    // Logged ahead of the checks, so a setup that fails leaves an entry too.
    owner_->log.setupRecords.push_back(record);
    // The record is searched completely here and Next just hands out the result. Clearing first
    // keeps ticks of a previous record or of replaced samples from showing up again.
    ticks_.clear();
    position_ = 0;
    if (count < 1) return E_FAIL;
    if (owner_->kind_ == FakeClass::Kind::kCrossings) {
      ComPtr<IFloatSampleSource> samples;
      sources[0]->QueryInterface(IFloatSampleSource::kIid, samples.OutVoid());
      // The pointer decides, not the result of QueryInterface: a source without this interface
      // leaves it null and the setup fails.
      if (!samples) return E_FAIL;
      float previous = 0.0f;
      for (int32_t tick = 0;; ++tick) {
        float x = 0.0f;
        int32_t got = 0;
        if (samples->Read(1, &x, &got) != S_OK || got != 1) break;
        // The first sample has no predecessor, so a record that starts above the level has no
        // crossing at 0. Reaching the level exactly counts. With level 0.5, the samples 0, 1, 0,
        // 1, 1, 0, 2 give ticks 1, 3 and 6; tick 4 drops out because the sample before it is
        // already above.
        if (tick > 0 && previous < level_ && x >= level_) ticks_.push_back(tick);
        previous = x;
      }
    } else {
      ComPtr<IEnumEventEx> events;
      sources[0]->QueryInterface(IEnumEventEx::kIid, events.OutVoid());
      if (!events) return E_FAIL;
      // Room for exactly one plain event, so each Next call below yields at most one and n counts
      // events.
      uint8_t event[16];
      for (int n = 0;; ++n) {
        int32_t got = 0;
        int32_t position = 0;
        const HRESULT hr = events->Next(sizeof event, INT32_MAX, event, &got, &position);
        // Takes the event before looking at hr, because the last one can arrive together with
        // S_FALSE; breaking first would lose it. For ticks 1, 3, 6 and every_ = 2, n = 0 and n = 2
        // pass, giving 1 and 6. The lower limit of 1 on the parameter keeps the remainder from
        // dividing by zero.
        if (got == 1 && n % every_ == 0)
          ticks_.push_back(CalcEventLayout::ReadLE<int32_t>(event, 0));
        if (hr != S_OK) break;
      }
    }
    return S_OK;
  }
  // Does no searching; Next skips the events that lie before the new position.
  HRESULT Seek(int32_t tick) override {
    position_ = tick;
    return S_OK;
  }
  HRESULT ReleaseSources() override { return S_OK; }
  HRESULT GetFlags(void*, int32_t, int32_t* out) override {
    *out = 0;
    return S_OK;
  }
  // Just records the call and leaves ticks_ alone. New results come from the next Setup, so the
  // engine has to run that again after an invalidation.
  HRESULT InvalidateRecords(void*, void*, void*, int32_t first, int32_t end) override {
    owner_->log.invalidations.emplace_back(first, end);
    return S_OK;
  }
  HRESULT MoveRecords(void*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT GetSampleInfo(double*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetOutputFlags(int32_t* out) override {
    *out = 0;
    return S_OK;
  }
  HRESULT GetOutputTypeId(int32_t* out) override {
    *out = 0;
    return S_OK;
  }
  HRESULT GetTimingInfo(EventTimingRecord*, int32_t, int32_t) override { return E_NOTIMPL; }

  // Events of ticks at or after the position and before the end tick, as many as fit.
  HRESULT Next(int32_t bytes, int32_t endTick, void* buffer, int32_t* count,
               int32_t* position) override {
    *count = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // The search restarts at the first tick on each call; position_ is the state that carries over
    // from one call to the next.
    size_t i = 0;
    while (i < ticks_.size() && ticks_[i] < position_) ++i;
    // The size check counts whole events: 40 bytes take two, since a third would need 48.
    while (i < ticks_.size() && ticks_[i] < endTick && (*count + 1) * 16 <= bytes) {
      const float fraction = 0.0f;
      const double value = 1.0;
      // Layout of a plain event: tick in bytes 0 to 3, fraction in 4 to 7, value in 8 to 15. Setup
      // reads the tick back from offset 0, so both places must change together.
      std::memcpy(out + *count * 16, &ticks_[i], 4);
      std::memcpy(out + *count * 16 + 4, &fraction, 4);
      std::memcpy(out + *count * 16 + 8, &value, 8);
      // One past the delivered tick, so that the next call does not return the same event again.
      position_ = ticks_[i] + 1;
      ++*count;
      ++i;
    }
    // True when no event is left in the record at all, not merely before endTick. With ticks 1, 3,
    // 6, position 2 and end tick 6, the call delivers 3, moves the position to 6 and returns S_OK,
    // because 6 is still to come.
    const bool ended = i == ticks_.size();
    // Searched up to the end tick, as the module's enumerators report it.
    if (ended)
      position_ = INT32_MAX;
    else if (ticks_[i] >= endTick)
      position_ = std::max(position_, endTick);
    *position = position_;
    // S_FALSE can accompany delivered events, so callers must use the count before they stop.
    return ended ? S_FALSE : S_OK;
  }
  HRESULT FindEvent(int32_t, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT GetPosition(int32_t* out) override {
    *out = position_;
    return S_OK;
  }
  HRESULT QueryValue6(int32_t, int32_t* out) override {
    *out = 0;
    return E_NOTIMPL;
  }
  HRESULT Clone(IEnumEventEx** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  // Has to match the 16-byte stride that Next writes.
  HRESULT GetEventSize(int32_t* out) override {
    *out = 16;
    return S_OK;
  }
  HRESULT GetEventTypeId(int32_t* out) override {
    *out = 0;
    return S_OK;
  }
  HRESULT QueryValue10(int32_t* out) override {
    *out = 0;
    return E_NOTIMPL;
  }

 private:
  FakeClass* owner_;
  double level_ = 0.0;
  int every_ = 1;
  std::vector<int32_t> ticks_;
  // Setup sets this to 0, so reading starts at the beginning of the record without a Seek.
  int32_t position_ = -1;
};

HRESULT FakeClass::CreateInstance(IUnknown* context, ICalcEnum** out) {
  lastContext = context;
  *out = FakeEnumerator::Create(this);
  return S_OK;
}

// Gives each test freshly registered classes and a small recording of two channels and two
// records, whose samples are chosen so that the expected ticks can be read off them.
class CalcEngineTest : public testing::Test {
 protected:
  CalcEngineTest()
      : crossings_(FakeClass::Kind::kCrossings, 0x7E010000, "Crossings", "Cross",
                   {{"Source", 0, 0}, {"Level", -DBL_MAX, DBL_MAX}, {"Mode", 0, 1}}, 0xA0000000),
        everyNth_(FakeClass::Kind::kEveryNth, 0x7E020000, "Every Nth", "EveryNth",
                  {{"Event Source", 0, 0}, {"Every", 1, 1000}}, 0) {
    ComPtr<IZEBObjectFactory> factory;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    factory->RegisterClassObject(&crossings_);
    factory->RegisterClassObject(&everyNth_);
    recording_.AddChannel({"a", "V", 8});
    recording_.AddChannel({"b", "V", 8});
    // Channel a crosses 0.5 at 1, 3 and 6. Channel b does so only when negated, at 1 and 3.
    recording_.AddRecord({0.001, 0.0}, {{0, 1, 0, 1, 1, 0, 2}, {0, -1, 0, -1, 0, 0, 0}});
    // Channel a crosses at 3, and channel b has no samples, which must yield no events rather than
    // an error.
    recording_.AddRecord({0.002, 10.0}, {{0, 0, 0, 5}, {}});
  }
  // The body runs before the members are destroyed, so the classes still exist at this point. The
  // listing test counts on exactly two functions, so registrations must not pile up from test to
  // test.
  ~CalcEngineTest() override { zeb::DropRegistrations(); }

  std::vector<int32_t> Ticks(CalcEngine& engine, int calc, int record) {
    std::vector<int32_t> ticks;
    for (const Kymora::CalcEvent& event : engine.ReadEvents(calc, record))
      ticks.push_back(event.tick);
    return ticks;
  }

  FakeClass crossings_;
  FakeClass everyNth_;
  Recording recording_;
};

TEST_F(CalcEngineTest, FindsFunctionsByNameOrAliasInAnyCase) {
  const std::vector<Kymora::CalcFunction> functions = Kymora::ListCalcFunctions();
  ASSERT_EQ(functions.size(), 2u);
  EXPECT_EQ(functions[0].name, "Crossings");
  EXPECT_EQ(functions[0].parameters[1].name, "Level");
  for (const char* name : {"Crossings", "cross", "EVERYNTH", "Every Nth"})
    EXPECT_TRUE(Kymora::FindCalcFunction(name)) << name;
  // SpikeDet comes with the module, which this fixture does not load.
  EXPECT_FALSE(Kymora::FindCalcFunction("SpikeDet"));
}

TEST_F(CalcEngineTest, ChecksArgumentsAgainstTheParameters) {
  CalcEngine engine(recording_);
  // An event calculation that later cases name as a source; it is also the one that must remain at
  // the end.
  engine.AddCalculation("ok", "Cross(ch1, 0.5, 1)");
  struct Case {
    const char* expression;
    const char* message;
  };
  // Messages use the function name as it was written, here the alias Cross, and count arguments
  // from 1.
  const Case kCases[] = {
      {"Nothing(ch1)", "unknown calculation function Nothing"},
      {"Cross(ch1, 0.5)", "Cross takes 3 arguments, not 2"},
      {"Cross(ch1, 0.5, 1, 2)", "Cross takes 3 arguments, not 4"},
      {"Cross(1, 0.5, 1)",
       "Cross argument 1 (Source) must be a channel or a calculation, not a number"},
      {"Cross(ch3, 0.5, 1)", "Cross argument 1 (Source): no channel 3 (the recording has 2)"},
      {"Cross(ch1, ch2, 1)", "Cross argument 2 (Level) must be a number, not a channel"},
      {"Cross(ch1, 0.5, 2)", "Cross argument 3 (Mode) is 2, outside 0 .. 1"},
      {"Cross(ch1, 0.5, -0.5)", "Cross argument 3 (Mode) is -0.5, outside 0 .. 1"},
      {"Cross(ok, 0.5, 1)", "Cross cannot read ok (it takes a sampled channel)"},
      {"EveryNth(ch1, 2)", "EveryNth cannot read ch1 (it takes an event calculation)"},
      {"EveryNth(missing, 2)", "EveryNth: no calculation named \"missing\""},
      {"EveryNth(ok, 0)", "EveryNth argument 2 (Every) is 0, outside 1 .. 1000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expression);
    try {
      engine.AddCalculation("new", c.expression);
      // Without this line an expression that is wrongly accepted would pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const CalcError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // The arguments are fine here; the name is already taken.
  EXPECT_THROW(engine.AddCalculation("ok", "Cross(ch1, 0.5, 1)"), CalcError);
  EXPECT_THROW(engine.AddCalculation("bad", "Cross(ch1"), Kymora::CalcExpressionError);
  // Refused calculations leave nothing behind. The cases share the name "new", so a leftover would
  // also disturb the cases after it.
  EXPECT_EQ(engine.CalculationCount(), 1);
}

TEST_F(CalcEngineTest, ComposesTheTextEachFunctionReads) {
  CalcEngine engine(recording_);
  // The minus sign does not appear in the expected text, so the function cannot know of it and has
  // to be served samples that are already negated.
  const int cross = engine.AddCalculation("c", "Cross(-ch2, 1e-05, 1)");
  const int every = engine.AddCalculation("e", "EveryNth(c, 3)");
  // With the leading word: the name as written, the source as 0, the numbers exact.
  EXPECT_EQ(engine.ParameterText(cross), "Cross 0 1e-05 1");
  EXPECT_EQ(engine.ParameterText(every), "3");
  // The sum is not the double nearest to 0.3, and it takes 17 digits to read back the same value.
  EXPECT_EQ(Kymora::FormatNumber(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(Kymora::FormatNumber(2147483647.0), "2147483647");
  EXPECT_EQ(Kymora::FormatNumber(-1.0), "-1");
}

TEST_F(CalcEngineTest, ServesEventsPerRecordOverTheChannelItNames) {
  CalcEngine engine(recording_);
  const int plain = engine.AddCalculation("p", "Crossings(ch1, 0.5, 0)");
  const int negated = engine.AddCalculation("n", "Crossings(-ch2, 0.5, 0)");
  EXPECT_THAT(Ticks(engine, plain, 0), ElementsAre(1, 3, 6));
  EXPECT_THAT(Ticks(engine, plain, 1), ElementsAre(3));
  EXPECT_THAT(Ticks(engine, negated, 0), ElementsAre(1, 3));
  EXPECT_THAT(Ticks(engine, negated, 1), ElementsAre());
  // Read again from the start, and a part.
  EXPECT_THAT(Ticks(engine, plain, 0), ElementsAre(1, 3, 6));
  std::vector<int32_t> part;
  // The start tick belongs to the part and the end tick does not: of 1, 3 and 6, the range 2 to 6
  // holds 3 alone.
  for (const Kymora::CalcEvent& event : engine.ReadEvents(plain, 0, 2, 6))
    part.push_back(event.tick);
  EXPECT_THAT(part, ElementsAre(3));
  // Records 0 and 1 for plain, then 0 and 1 for negated. Reading record 0 of plain again, whole
  // and in part, adds no entry, so the engine must reuse the earlier setup.
  EXPECT_THAT(crossings_.log.setupRecords, ElementsAre(0, 1, 0, 1));
  EXPECT_NE(crossings_.lastContext, nullptr);
  // The recording has records 0 and 1 only.
  EXPECT_THROW(engine.ReadEvents(plain, 2), CalcError);
}

TEST_F(CalcEngineTest, AnEventCalculationReadsTheEventsOfTheOneItNames) {
  CalcEngine engine(recording_);
  engine.AddCalculation("c", "Cross(ch1, 0.5, 0)");
  // Must come after "c", since a source name that is not yet known is refused.
  const int every = engine.AddCalculation("e", "EveryNth(c, 2)");
  EXPECT_THAT(Ticks(engine, every, 0), ElementsAre(1, 6));
}

TEST_F(CalcEngineTest, ChangedSamplesInvalidateTheRecordsOfEveryCalculationThatReadsThem) {
  CalcEngine engine(recording_);
  const int cross = engine.AddCalculation("c", "Cross(ch1, 0.5, 0)");
  const int every = engine.AddCalculation("e", "EveryNth(c, 1)");
  const int other = engine.AddCalculation("o", "Cross(ch2, 0.5, 0)");
  EXPECT_THAT(Ticks(engine, cross, 0), ElementsAre(1, 3, 6));
  EXPECT_THAT(Ticks(engine, cross, 1), ElementsAre(3));
  EXPECT_THAT(Ticks(engine, every, 0), ElementsAre(1, 3, 6));
  // The ticks do not matter; the read gives "o" a finished record 0, so that a wrong invalidation
  // would have something to hit.
  Ticks(engine, other, 0);
  // Drops the calls made so far, leaving the log to show just what the replacement causes.
  crossings_.log = {};
  // Five samples take the place of seven, and the sole crossing is now at 2; none of the old ticks
  // may survive.
  recording_.ReplaceSamples(0, 0, {0, 0, 1, 1, 1});
  EXPECT_THAT(Ticks(engine, cross, 0), ElementsAre(2));
  EXPECT_THAT(Ticks(engine, every, 0), ElementsAre(2));
  // Record 0 of the channel's readers was told, record 1 and the other channel's were not.
  EXPECT_THAT(crossings_.log.invalidations, ElementsAre(std::make_pair(0, 1)));
  EXPECT_THAT(everyNth_.log.invalidations, ElementsAre(std::make_pair(0, 1)));
  recording_.AppendSamples(0, 1, {0, 7});
  // Record 1 was read before, so its old result must go. The samples are now 0, 0, 0, 5, 0, 7,
  // which cross at 3 and 5.
  EXPECT_THAT(Ticks(engine, cross, 1), ElementsAre(3, 5));
}

// The module's own functions: the detector over a channel, the unit selector over the detector.
class ModuleCalcTest : public testing::Test {
 protected:
  ModuleCalcTest() {
    const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
    std::string error;
    // Kept in a flag because a fatal assertion cannot be used in a constructor; the test body
    // asserts it before using the module.
    loaded_ = path && loader_.Load(*path, error);
    std::vector<float> samples(300, 0.0f);
    // Each pulse is two samples wide, yet the test expects one event for it, at its first sample.
    for (int start : {20, 90, 200}) samples[start] = samples[start + 1] = 1.0f;
    recording_.AddChannel({"probe", "V", 8});
    recording_.AddRecord({0.001, 0.0}, {samples});
    recording_.AddRecord({0.001, 1.0}, {std::vector<float>(50, 0.0f)});
  }
  // The engine is local to the test body and therefore gone before the module is shut down.
  ~ModuleCalcTest() override { loader_.Shutdown(); }

  static std::vector<int32_t> Ticks(const std::vector<Kymora::CalcEvent>& events) {
    std::vector<int32_t> ticks;
    for (const Kymora::CalcEvent& event : events) ticks.push_back(event.tick);
    return ticks;
  }

  kymora::ModuleLoader loader_;
  bool loaded_ = false;
  Recording recording_;
};

TEST_F(ModuleCalcTest, TheDetectorOverAChannelAndTheSelectorOverTheDetector) {
  ASSERT_TRUE(loaded_);
  CalcEngine engine(recording_);
  const int spikes =
      engine.AddCalculation("Spikes", "SpikeDet(ch1, 0.5, 0.001, 0.004, 0, 0, 0, -1, -1, -1, -1)");
  EXPECT_EQ(engine.ParameterText(spikes), "SpikeDet 0 0.5 0.001 0.004 0 0 0 -1 -1 -1 -1");
  // Without a spike store every spike is unassigned, and a unit id is at least 0: the
  // selector reads the detector's spikes and passes none.
  const int unit0 = engine.AddCalculation("Unit 0", "UnitSelector(Spikes, 0)");
  EXPECT_EQ(engine.ParameterText(unit0), "0");
  EXPECT_THROW(engine.AddCalculation("Unassigned", "UnitSelector(Spikes, -1)"), CalcError);
  EXPECT_THAT(Ticks(engine.ReadEvents(spikes, 0)), ElementsAre(20, 90, 200));
  EXPECT_THAT(Ticks(engine.ReadEvents(unit0, 0)), ElementsAre());
  EXPECT_THAT(Ticks(engine.ReadEvents(spikes, 1)), ElementsAre());
  int32_t size = 0;
  // Event sizes differ between functions, 16 bytes here and 48 for the detector, so a reader must
  // ask for the size before it sizes a buffer or steps through one.
  engine.Events(unit0, 0)->GetEventSize(&size);
  EXPECT_EQ(size, 16);
  engine.Events(spikes, 0)->GetEventSize(&size);
  EXPECT_EQ(size, 48);
  // Sources are checked for the module's functions as well: the selector refuses a sampled
  // channel, and the detector below refuses an event calculation.
  EXPECT_THROW(engine.AddCalculation("x", "UnitSelector(ch1, 0)"), CalcError);
  EXPECT_THROW(
      engine.AddCalculation("y", "SpikeDet(Spikes, 0.5, 0.001, 0.004, 0, 0, 0, -1, -1, -1, -1)"),
      CalcError);

  // New samples: the detector forgets the old spikes and finds the new ones.
  std::vector<float> samples(300, 0.0f);
  samples[150] = 2.0f;
  recording_.ReplaceSamples(0, 0, samples);
  EXPECT_THAT(Ticks(engine.ReadEvents(spikes, 0)), ElementsAre(150));
  // The selector reads the detector, so it has to follow the change too, though its result stays
  // empty.
  EXPECT_THAT(Ticks(engine.ReadEvents(unit0, 0)), ElementsAre());
  // Record 1 held 50 samples, so the appended ones start at tick 50 and the first value above the
  // threshold lands on 51.
  recording_.AppendSamples(0, 1, {0.0f, 3.0f, 3.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_THAT(Ticks(engine.ReadEvents(spikes, 1)), ElementsAre(51));
}

}  // namespace
