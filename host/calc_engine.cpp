/*
 * Evaluates calculated event channels: an expression names a registered function, and the class
 * object behind it makes enumerators that deliver events record by record. Prepare parses,
 * resolves and checks an expression before anything is stored. Events then builds enumerators on
 * first use and caches them per record, and Drain turns their raw bytes into CalcEvent values. A
 * calculation that reads another gets a private enumerator chain, so cached enumerators are not
 * shared between calculations. A new expression or changed samples must therefore reach every
 * calculation that reads the changed one, which DropEnumerators and OnSamplesChanged take care of.
 */
#include "host/calc_engine.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "host/event_drawing.h"
#include "host/framework/zeb_registry.h"
#include "host/strings/host_string.h"
#include "platform/com/codepage.h"
#include "sdk/recording_services.h"

namespace Kymora {

namespace {

// The most parameters and the largest event the engine takes from a class.
constexpr int32_t kMaxParameters = 256;
// Also the size of the scratch copy Drain hands to a draw class, and the limit of its batch
// buffer: 4096 bytes times 256 events is 1 MiB.
constexpr int32_t kMaxEventSize = 4096;
// Events fetched per Next call.
constexpr int32_t kEventsPerBatch = 256;

std::string TakeUtf8(IQMKString* text) { return platform::Utf16ToUtf8(TakeText(text)); }

// Only A to Z are folded, so "SPIKEDET" equals "SpikeDet" while bytes of non-ASCII UTF-8
// characters must match exactly, whatever the locale. The size test comes first because std::equal
// reads as many characters from b as a has.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Describe(): the function's names and parameters, or nothing when the class object is no
// calculated event-channel class or reports something unusable.
std::optional<CalcFunction> Describe(IZEBClassObject* object) {
  CalcFunction function;
  object->QueryInterface(ICalcEnumClass2::kIid, function.classObject.OutVoid());
  // The interface pointer decides, not the result code: a class object without this interface
  // leaves it null and is passed over.
  if (!function.classObject) return std::nullopt;
  ComPtr<ICalcNumericParamsFuncClass> params;
  object->QueryInterface(ICalcNumericParamsFuncClass::kIid, params.OutVoid());
  if (!params) return std::nullopt;

  IQMKString* text = nullptr;
  if (FAILED(function.classObject->GetFunctionName(&text))) return std::nullopt;
  function.name = TakeUtf8(text);
  // Cleared before each call, so that a pointer from the previous call is not taken a second time.
  // The description is optional: if the call fails it stays empty and the function is still
  // listed.
  text = nullptr;
  if (SUCCEEDED(function.classObject->GetDescription(&text))) function.description = TakeUtf8(text);
  CalcFunctionInfo& info = function.info;
  if (FAILED(params->GetFunctionInfo(nullptr, &info.typeId, &info.paramCount, &info.values[0],
                                     &info.values[1], &info.values[2])))
    return std::nullopt;
  // The count comes from the class, so it is bounded before it drives the loop below. One
  // parameter that cannot be read rejects the whole function, because arguments are matched to
  // parameters by position.
  if (info.paramCount < 0 || info.paramCount > kMaxParameters) return std::nullopt;
  for (int32_t i = 0; i < info.paramCount; ++i) {
    CalcParameter parameter;
    text = nullptr;
    if (FAILED(
            params->GetParamInfo(i, &parameter.upper, &parameter.lower, &parameter.flags, &text)))
      return std::nullopt;
    // An unnamed parameter is numbered from 1 as in the error messages: index 0 becomes "parameter
    // 1".
    parameter.name = text ? TakeUtf8(text) : "parameter " + std::to_string(i + 1);
    function.parameters.push_back(std::move(parameter));
  }
  // Aliases are optional, unlike parameters: a failed count or a failed single alias is skipped
  // and the function stays usable. A negative count runs the loop zero times, and a count above
  // 256 is cut to 256.
  int32_t aliases = 0;
  if (SUCCEEDED(params->GetAliasCount(&aliases))) {
    for (int32_t i = 0; i < std::min(aliases, kMaxParameters); ++i) {
      text = nullptr;
      if (SUCCEEDED(params->GetAlias(i, &text)) && text) function.aliases.push_back(TakeUtf8(text));
    }
  }
  return function;
}

const char* KindText(CalcArgument::Kind kind) {
  switch (kind) {
    case CalcArgument::Kind::kNumber:
      return "a number";
    case CalcArgument::Kind::kChannel:
      return "a channel";
    case CalcArgument::Kind::kName:
      return "a calculation name";
  }
  // Reached only when kind holds a value outside the enumeration; the switch has no default.
  return "?";
}

}  // namespace

int CalcFunction::SourceCount() const {
  // The class reports this value itself, so it is clamped to keep indexes below SourceCount()
  // valid for parameters: a reported 3 with two parameters gives 2, and -1 gives 0.
  return std::clamp(info.values[0], 0, static_cast<int32_t>(parameters.size()));
}

bool CalcFunction::Takes(std::string_view text) const {
  if (SameName(text, name)) return true;
  return std::any_of(aliases.begin(), aliases.end(),
                     [&](const std::string& alias) { return SameName(text, alias); });
}

std::vector<CalcFunction> ListCalcFunctions() {
  std::vector<CalcFunction> functions;
  // One class object can turn up under several type ids. Comparing object pointers lists it once,
  // at the place of its first entry.
  std::vector<IZEBClassObject*> seen;
  for (const zeb::ClassObjectInfo& info : zeb::RegisteredClassObjects()) {
    const ComPtr<IZEBClassObject> object = zeb::FindClassObject(info.typeId);
    if (!object || std::find(seen.begin(), seen.end(), object.Get()) != seen.end()) continue;
    seen.push_back(object.Get());
    if (std::optional<CalcFunction> function = Describe(object.Get()))
      functions.push_back(std::move(*function));
  }
  return functions;
}

std::optional<CalcFunction> FindCalcFunction(std::string_view name) {
  // Every lookup describes all registered class objects anew, so a module registered since the
  // last call is found. Calculations set up earlier keep the CalcFunction they were given.
  std::vector<CalcFunction> functions = ListCalcFunctions();
  // Walked from the end so that a later registration wins over an earlier one with the same name
  // or alias. The list is local, so the match can be moved out of it.
  for (auto it = functions.rbegin(); it != functions.rend(); ++it) {
    if (it->Takes(name)) return std::move(*it);
  }
  return std::nullopt;
}

void CheckArguments(const CalcFunction& function, const CalcExpression& expression,
                    int channelCount) {
  const std::string& name = expression.function;
  const size_t count = function.parameters.size();
  // There are no default arguments: the counts must be equal, which also lets the loop below index
  // arguments and parameters with the same i.
  if (expression.arguments.size() != count) {
    throw CalcError(name + " takes " + std::to_string(count) + " argument" +
                    (count == 1 ? "" : "s") + ", not " +
                    std::to_string(expression.arguments.size()));
  }
  const size_t sources = static_cast<size_t>(function.SourceCount());
  for (size_t i = 0; i < count; ++i) {
    const CalcArgument& argument = expression.arguments[i];
    const CalcParameter& parameter = function.parameters[i];
    const std::string where =
        name + " argument " + std::to_string(i + 1) + " (" + parameter.name + ")";
    if (i < sources) {
      if (argument.kind == CalcArgument::Kind::kNumber)
        throw CalcError(where + " must be a channel or a calculation, not a number");
      // Channels in an expression count from 1, so the channel count itself is still valid: with
      // 16 channels, 16 passes and 17 fails.
      if (argument.kind == CalcArgument::Kind::kChannel && argument.channel > channelCount) {
        throw CalcError(where + ": no channel " + std::to_string(argument.channel) +
                        " (the recording has " + std::to_string(channelCount) + ")");
      }
      // The parameter's bounds are not applied to a source. Whether a named calculation exists is
      // settled later, in Prepare, which knows the calculations.
      continue;
    }
    if (argument.kind != CalcArgument::Kind::kNumber)
      throw CalcError(where + " must be a number, not " + KindText(argument.kind));
    // Written so that a NaN bound or value fails too.
    if (!(argument.number >= parameter.lower && argument.number <= parameter.upper)) {
      throw CalcError(where + " is " + argument.name + ", outside " +
                      FormatNumber(parameter.lower) + " .. " + FormatNumber(parameter.upper));
    }
  }
}

std::string FormatNumber(double value) {
  // Without a format or precision, to_chars gives the shortest text that reads back exactly,
  // independent of the locale. It picks the exponent form where that is shorter, so 10000 gives
  // "10000" but 100000 gives "1e+05". The shortest form of a double fits well within 64
  // characters.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// For a function Foo with one source and the numbers 2.5 and 10, the text is "Foo 0 2.5 10" with
// the leading-word bit and "2.5 10" without it. The sources themselves reach the enumerator as
// objects in SetupEnumerator, so neither channel number nor negation appears here.
std::string ComposeParameterText(const CalcFunction& function, const CalcExpression& expression) {
  std::string text;
  const bool leadingWord = (function.info.values[1] & kFunctionTextLeadingWord) != 0;
  // The name as the expression has it, which may be an alias or differ in case from function.name.
  if (leadingWord) text = expression.function;
  const size_t sources = static_cast<size_t>(function.SourceCount());
  for (size_t i = 0; i < expression.arguments.size(); ++i) {
    const bool source = i < sources;
    if (source && !leadingWord) continue;
    if (!text.empty()) text += ' ';
    text += source ? "0" : FormatNumber(expression.arguments[i].number);
  }
  return text;
}

// The object the enumerators get as their host context: the recording object as far as they
// reach it, its channel container with the recording's child data (the analysis document's
// spike store, once the recording document is told of it). Owned by the engine, which
// releases every enumerator before it; the reference counts only tell who holds it.
class CalcEngine::HostContext final : public IRecordingObject {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only IUnknown is answered; asking for IRecordingObject by its own id fails too. The output
    // was set to null before this test, so a refused caller never reads a stale pointer.
    if (iid != IUnknown::kIid) return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  // Reaching zero deletes nothing, since the engine's unique_ptr owns this object. The count
  // starts at zero for the same reason.
  ULONG Release() override { return --refs_; }
  HRESULT GetChannelCount(int32_t* out) override {
    if (!out) return E_POINTER;
    *out = channelCount_;
    return S_OK;
  }
  // This method and GetEventIndexPosition are not supported, yet both fill their outputs, so that
  // a caller ignoring the result code still reads a defined value.
  HRESULT CheckSpikePosition(const TickPosition*, int32_t* out) override {
    if (out) *out = 0;
    return E_NOTIMPL;
  }
  HRESULT GetEventIndexPosition(int32_t, TickPosition* out) override {
    if (out) *out = TickPosition{0, INT32_MAX};
    return E_NOTIMPL;
  }
  // Always yields a container, the empty one when no child data was given, so callers need no null
  // case. The caller receives a reference of its own and must release it.
  HRESULT GetChannelContainer(IChannelContainer** out) override {
    if (!out) return E_POINTER;
    *out = childData_ ? static_cast<IChannelContainer*>(childData_.Get()) : &empty_;
    (*out)->AddRef();
    return S_OK;
  }

  void SetChannelCount(int32_t count) { channelCount_ = count; }
  void UseChildData(ChildDataContainer* container) {
    childData_ = ComPtr<ChildDataContainer>(container);
  }
  // HasChildData(): whether spike events are measured against a document's spike store.
  bool HasChildData() const { return childData_ && childData_->HasChildData(); }

 private:
  // The container of an engine that knows no recording object: it holds no child data.
  class EmptyContainer final : public IChannelContainer {
   public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (iid != IUnknown::kIid) return E_NOINTERFACE;
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    // The container is a plain member of HostContext, so its count must not delete it.
    ULONG Release() override { return --refs_; }
    HRESULT ReevaluateChannel(ChannelRef, uint32_t, IUnknown*) override { return E_NOTIMPL; }
    HRESULT GetChannel(ChannelRef, IUnknown** out) override {
      if (out) *out = nullptr;
      return E_NOTIMPL;
    }
    HRESULT AttachChildData(uint32_t, IUnknown*) override { return E_NOTIMPL; }
    // Slot 15: the child data of a type id; the engine's recording holds none.
    HRESULT GetChildData(uint32_t, uint32_t, IUnknown** out) override {
      // S_FALSE is a success code, so FAILED() does not catch this case: a caller has to test the
      // pointer to learn that there is no child data.
      if (out) *out = nullptr;
      return S_FALSE;
    }

   private:
    std::atomic<ULONG> refs_{0};
  };

  std::atomic<ULONG> refs_{0};
  int32_t channelCount_ = 0;
  EmptyContainer empty_;
  ComPtr<ChildDataContainer> childData_;
};

// Entries stay in the engine's vector until it is destroyed, also when removed. An index held in
// another calculation's sources therefore keeps meaning the same calculation.
struct CalcEngine::Calculation {
  std::string name;
  bool removed = false;
  bool hasExpression = false;
  std::string text;  // the expression as given
  CalcExpression expression;
  CalcFunction function;
  // Composed once in Prepare and handed to every enumerator made for this calculation.
  std::string parameterText;
  // Per source argument: the calculation it reads, bound when the expression is set, or -1
  // for a channel.
  std::vector<int> sources;
  // Indexed by record from 0. It may be shorter than the recording's record count, since only
  // Events lengthens it, and a slot is null until its record is first read or after its enumerator
  // was dropped.
  std::vector<ComPtr<ICalcEnum>> enumerators;  // per record, made on first use
};

CalcEngine::CalcEngine(Recording& recording)
    : recording_(recording), context_(std::make_unique<HostContext>()) {
  context_->SetChannelCount(recording.ChannelCount());
  // The callback captures this, so the registration must not outlive the engine; the destructor
  // ends it.
  listener_ = recording_.AddChangeListener(
      [this](int channel, int first, int end) { OnSamplesChanged(channel, first, end); });
}

CalcEngine::~CalcEngine() {
  // Goes first, so that no change of samples can call into the engine while its calculations are
  // being taken apart.
  recording_.RemoveChangeListener(listener_);
  // Dependent calculations first: they hold enumerators of the ones they read. A dependent
  // may have a lower index than its source, so every enumerator lets go of its sources
  // before any is released.
  for (auto it = calculations_.rbegin(); it != calculations_.rend(); ++it)
    for (ComPtr<ICalcEnum>& enumerator : (*it)->enumerators)
      if (enumerator) enumerator->ReleaseSources();
  // The enumerators were made with a pointer to context_, so they must go while it still exists.
  // Declaring calculations_ after context_ gives the same order on implicit destruction; keep it
  // so.
  calculations_.clear();
}

// Accepts removed calculations, so callers that must refuse them test removed themselves. The
// reference stays valid when calculations are added, because each one is its own heap object and
// only the pointers move.
CalcEngine::Calculation& CalcEngine::At(int calc) const {
  if (calc < 0 || calc >= CalculationCount())
    throw CalcError("no calculation " + std::to_string(calc));
  return *calculations_[static_cast<size_t>(calc)];
}

// Fills `into` step by step and may throw halfway, so callers pass an object that is not in use
// yet: AddCalculation one not added so far, SetExpression a local one.
void CalcEngine::Prepare(Calculation& into, const std::string& text, int calc) const {
  into.expression = ParseCalcExpression(text);
  const std::string& function = into.expression.function;
  std::optional<CalcFunction> found = FindCalcFunction(function);
  if (!found) throw CalcError("unknown calculation function " + function);
  into.function = std::move(*found);
  CheckArguments(into.function, into.expression, recording_.ChannelCount());

  into.sources.clear();
  const int sources = into.function.SourceCount();
  for (int i = 0; i < sources; ++i) {
    const CalcArgument& argument = into.expression.arguments[i];
    int32_t flags = kSourceFlagSampleChannel;
    int source = -1;
    // Names are resolved to indexes here, once. If A reads B and B is now to read A,
    // ReadsCalculation(A, B) is true and the expression is refused. With calc -1 that test is
    // skipped, since nothing can be bound to a calculation that has no index yet.
    if (argument.kind == CalcArgument::Kind::kName) {
      source = FindCalculation(argument.name);
      if (source < 0)
        throw CalcError(function + ": no calculation named \"" + argument.name + "\"");
      // A calculation never reads itself, not even through others: its enumerators would
      // make each other without end.
      if (calc >= 0 && (source == calc || ReadsCalculation(source, calc)))
        throw CalcError(function + ": \"" + argument.name + "\" reads this calculation");
      flags = kSourceFlagEventChannel;
    }
    ComPtr<ICalcNumericParamsFuncClass> params;
    into.function.classObject->QueryInterface(ICalcNumericParamsFuncClass::kIid,
                                              params.OutVoid());
    // Only an answer of 1 accepts the source. There are two kinds of source, so the message names
    // the opposite of the one refused.
    if (!params || params->CheckSourceFlags(0, flags) != 1) {
      throw CalcError(
          function + " cannot read " + argument.name + " (it takes " +
          (flags == kSourceFlagSampleChannel ? "an event calculation" : "a sampled channel") + ")");
    }
    // Pushed once per source in argument order, which keeps sources[i] paired with
    // expression.arguments[i]. SetupEnumerator and ReadsChannel rely on that pairing.
    into.sources.push_back(source);
  }
  into.parameterText = ComposeParameterText(into.function, into.expression);
  into.text = text;
  into.hasExpression = true;
}

int CalcEngine::AddCalculation(const std::string& name, const std::string& text) {
  if (FindCalculation(name) >= 0)
    throw CalcError("a calculation named \"" + name + "\" exists already");
  auto calculation = std::make_unique<Calculation>();
  calculation->name = name;
  // Runs before the calculation joins the list, so a throw adds nothing. It also means that an
  // expression naming its own new calculation fails as an unknown name.
  Prepare(*calculation, text, -1);
  calculations_.push_back(std::move(calculation));
  return CalculationCount() - 1;
}

// Other expressions can name the new calculation as a source at once. Reading them throws until
// this one has an expression.
int CalcEngine::AddEmptyCalculation(const std::string& name) {
  if (name.empty()) throw CalcError("a calculation needs a name");
  if (FindCalculation(name) >= 0)
    throw CalcError("a calculation named \"" + name + "\" exists already");
  auto calculation = std::make_unique<Calculation>();
  calculation->name = name;
  calculations_.push_back(std::move(calculation));
  return CalculationCount() - 1;
}

void CalcEngine::SetExpression(int calc, const std::string& text) {
  Calculation& calculation = At(calc);
  if (calculation.removed) throw CalcError("calculation " + std::to_string(calc) + " was removed");
  Calculation prepared;
  Prepare(prepared, text, calc);
  // Only after Prepare succeeded, so a refused expression leaves both the old one and its cached
  // enumerators in place. The fields are moved one by one because prepared carries no name.
  DropEnumerators(calc);
  calculation.hasExpression = true;
  calculation.text = std::move(prepared.text);
  calculation.expression = std::move(prepared.expression);
  calculation.function = std::move(prepared.function);
  calculation.parameterText = std::move(prepared.parameterText);
  calculation.sources = std::move(prepared.sources);
}

// Calculations that read this one keep their binding to its index. Reading them throws from
// MakeEnumerator until an expression is set here again, and then they work without being touched.
void CalcEngine::ClearExpression(int calc) {
  Calculation& calculation = At(calc);
  DropEnumerators(calc);
  calculation.hasExpression = false;
  calculation.text.clear();
  calculation.expression = CalcExpression();
  calculation.function = CalcFunction();
  calculation.parameterText.clear();
  calculation.sources.clear();
}

void CalcEngine::RemoveCalculation(int calc) {
  ClearExpression(calc);
  Calculation& calculation = At(calc);
  // A later calculation may take the freed name, but those that read the removed one stay bound to
  // the old index and do not switch to the newcomer.
  calculation.removed = true;
  calculation.name.clear();
}

void CalcEngine::RenameCalculation(int calc, const std::string& name) {
  Calculation& calculation = At(calc);
  if (calculation.removed) throw CalcError("calculation " + std::to_string(calc) + " was removed");
  if (name.empty()) throw CalcError("a calculation needs a name");
  const int holder = FindCalculation(name);
  // Renaming a calculation to the name it already has is allowed. Readers are bound by index and
  // keep working, but their expression text still shows the old name.
  if (holder >= 0 && holder != calc)
    throw CalcError("a calculation named \"" + name + "\" exists already");
  calculation.name = name;
}

void CalcEngine::Reevaluate(int calc) {
  // Called only for its check: it throws for an index that was never handed out. Nothing is
  // computed here; the next read makes new enumerators.
  At(calc);
  DropEnumerators(calc);
}

// Answers false for an index out of range, where At would throw, so it can be used to probe any
// number.
bool CalcEngine::IsCalculation(int calc) const {
  return calc >= 0 && calc < CalculationCount() && !calculations_[calc]->removed;
}

bool CalcEngine::HasExpression(int calc) const {
  return IsCalculation(calc) && calculations_[calc]->hasExpression;
}

// Compares exactly, unlike function names, which ignore ASCII case. Removed calculations are
// skipped, so their cleared names never match.
int CalcEngine::FindCalculation(std::string_view name) const {
  for (size_t i = 0; i < calculations_.size(); ++i) {
    if (!calculations_[i]->removed && calculations_[i]->name == name) return static_cast<int>(i);
  }
  return -1;
}

// These four throw for an unknown index and give empty values for a removed calculation. The
// references point into the live calculation, so a later change of name or expression shows
// through them.
const std::string& CalcEngine::CalculationName(int calc) const { return At(calc).name; }
const std::string& CalcEngine::ExpressionText(int calc) const { return At(calc).text; }
const CalcFunction& CalcEngine::Function(int calc) const { return At(calc).function; }
const std::string& CalcEngine::ParameterText(int calc) const { return At(calc).parameterText; }

// Calls SetupEnumerator, which calls back here for each source that is a calculation. If A reads B
// and B reads channel 1, A's enumerator gets a new one of B, which in turn gets a sample source.
// The recursion ends because Prepare admits no cycles. The cache is not touched; storing the
// result is up to Events.
ComPtr<ICalcEnum> CalcEngine::MakeEnumerator(int calc, int record) {
  Calculation& calculation = At(calc);
  if (!calculation.hasExpression)
    throw CalcError(calculation.removed ? "calculation " + std::to_string(calc) + " was removed"
                                        : calculation.name + " has no expression");
  if (record < 0 || record >= recording_.RecordCount())
    throw CalcError("no record " + std::to_string(record + 1));
  ComPtr<ICalcEnum> enumerator;
  HRESULT hr = calculation.function.classObject->CreateInstance(context_.get(), enumerator.Out());
  // A success code with a null pointer counts as a failure too.
  if (FAILED(hr) || !enumerator)
    throw CalcError(calculation.name + ": the enumerator cannot be made");
  const ComPtr<IQMKString> text =
      ComPtr<IQMKString>::Adopt(MakeString(platform::Utf8ToUtf16(calculation.parameterText)));
  int32_t flags = 0;
  hr = enumerator->SetParameters(text.Get(), &flags);
  if (FAILED(hr)) throw CalcError(calculation.name + ": the parameters were refused");
  SetupEnumerator(calc, record, enumerator.Get());
  return enumerator;
}

// Serves new enumerators and, from OnSamplesChanged, cached ones that have let go of their old
// sources. The sources are always built anew, so no buffered samples carry over.
void CalcEngine::SetupEnumerator(int calc, int record, ICalcEnum* enumerator) {
  Calculation& calculation = At(calc);
  std::vector<ComPtr<IUnknown>> sources;
  for (size_t i = 0; i < calculation.sources.size(); ++i) {
    const CalcArgument& argument = calculation.expression.arguments[i];
    if (calculation.sources[i] < 0) {
      // Channel 3 in the expression is index 2 in the recording. Negation is passed to the sample
      // source, as the parameter text does not carry it.
      const ComPtr<FloatSampleSource> source =
          recording_.SampleSource(argument.channel - 1, record, argument.negated);
      sources.push_back(source.As<IUnknown>());
    } else {
      const ComPtr<ICalcEnum> source = MakeEnumerator(calculation.sources[i], record);
      sources.push_back(source.As<IUnknown>());
    }
  }
  // Borrowed pointers: sources holds the references until Setup has returned, and an enumerator
  // that keeps a source takes its own.
  std::vector<IUnknown*> pointers;
  for (const ComPtr<IUnknown>& source : sources) pointers.push_back(source.Get());
  const HRESULT hr =
      enumerator->Setup(record, static_cast<uint32_t>(pointers.size()), pointers.data(), nullptr,
                        recording_.Record(record).secondsPerTick, 0);
  if (FAILED(hr)) throw CalcError(calculation.name + ": the enumerator cannot read its source");
}

ComPtr<IEnumEventEx> CalcEngine::Events(int calc, int record) {
  Calculation& calculation = At(calc);
  if (!calculation.hasExpression) throw CalcError(calculation.name + " has no expression");
  if (record < 0 || record >= recording_.RecordCount())
    throw CalcError("no record " + std::to_string(record + 1));
  // Records may have been added since the last call. The vector only grows here; OnSamplesChanged
  // empties the slots of deleted records.
  if (calculation.enumerators.size() < static_cast<size_t>(recording_.RecordCount()))
    calculation.enumerators.resize(static_cast<size_t>(recording_.RecordCount()));
  ComPtr<ICalcEnum>& enumerator = calculation.enumerators[record];
  // If this throws, the slot stays null and the next call tries again. MakeEnumerator resizes no
  // cache, so the reference to the slot stays valid across it.
  if (!enumerator) enumerator = MakeEnumerator(calc, record);
  ComPtr<IEnumEventEx> events = enumerator.As<IEnumEventEx>();
  if (!events) throw CalcError(calculation.name + ": the enumerator gives no events");
  return events;
}

std::vector<CalcEvent> CalcEngine::ReadEvents(int calc, int record, int32_t from, int32_t to) {
  // This is the cached enumerator, so the seek below also moves the position seen by anyone who
  // holds the result of Events() for this record.
  const ComPtr<IEnumEventEx> events = Events(calc, record);
  // Back to the start of what is asked: the enumerator may have been read before.
  if (const ComPtr<ICalcEnum> calcEnum = events.As<ICalcEnum>()) calcEnum->Seek(std::max(from, 0));
  return Drain(calc, events.Get(), from, to, record);
}

int64_t CalcEngine::CountEvents(int calc) {
  if (!At(calc).hasExpression) return 0;
  int64_t count = 0;
  for (int record = 0; record < recording_.RecordCount(); ++record) {
    ComPtr<ICalcEnum> enumerator = MakeEnumerator(calc, record);
    ComPtr<IEnumEventEx> events = enumerator.As<IEnumEventEx>();
    if (!events) {
      enumerator->ReleaseSources();
      throw CalcError(At(calc).name + ": the enumerator gives no events");
    }
    // Whether draining succeeds or throws, the temporary enumerator is told to release its sources
    // before its last reference here goes.
    try {
      enumerator->Seek(0);
      // Events are read in full instead of just counted, because Drain filters and removes
      // repeats. Leaving out the record skips the draw class. The upper end is exclusive, so an
      // event at tick INT32_MAX itself is not counted.
      count += static_cast<int64_t>(Drain(calc, events.Get(), 0, INT32_MAX).size());
    } catch (...) {
      enumerator->ReleaseSources();
      throw;
    }
    enumerator->ReleaseSources();
  }
  return count;
}

// Changes what the context answers from now on. Cached enumerators are neither dropped nor set up
// again here.
void CalcEngine::UseChildData(ChildDataContainer* container) { context_->UseChildData(container); }

void CalcEngine::UseDataSource(IRecordingData* source) {
  dataSource_ = ComPtr<IRecordingData>(source);
}

std::vector<CalcEvent> CalcEngine::Drain(int calc, IEnumEventEx* events, int32_t from,
                                         int32_t to, int record) {
  const std::string& name = At(calc).name;
  int32_t eventSize = 0;
  // The enumerator reports this size, and it becomes both the stride through the buffer and the
  // length copied into drawn. Anything above kMaxEventSize would overrun that copy.
  if (FAILED(events->GetEventSize(&eventSize)) || eventSize < CalcEventLayout::kPlainEventSize ||
      eventSize > kMaxEventSize)
    throw CalcError(name + ": unusable event size " + std::to_string(eventSize));
  // Both conditions are needed: the event must have room for the measurements, and there must be
  // child data to measure against. Otherwise height, width and unit stay absent instead of reading
  // as zero.
  const bool measured = eventSize >= CalcEventLayout::kSpikeEventSize && context_->HasChildData();
  EventDrawing drawing;
  if (int32_t typeId = 0; record >= 0 && SUCCEEDED(events->GetEventTypeId(&typeId)))
    drawing = EventDrawing::ForType(static_cast<uint32_t>(typeId));
  const double recordValue = record >= 0 ? recording_.Record(record).secondsPerTick : 0.0;
  // The draw class reads an event as its type is laid out, whatever size the enumerator
  // claimed: it is handed a copy with room for the largest event.
  std::vector<uint8_t> drawn(drawing ? static_cast<size_t>(kMaxEventSize) : 0, 0);

  std::vector<CalcEvent> result;
  std::vector<uint8_t> buffer(static_cast<size_t>(eventSize) * kEventsPerBatch);
  int32_t lastPosition = -1;
  // Counts calls in a row that bring neither events nor movement. If three calls each return no
  // events at position 100, the first still moves away from -1, the second makes idle 1, and the
  // third makes it 2 and ends the loop.
  int idle = 0;
  while (true) {
    int32_t count = 0;
    int32_t position = 0;
    const HRESULT hr =
        events->Next(static_cast<int32_t>(buffer.size()), to, buffer.data(), &count, &position);
    if (FAILED(hr)) throw CalcError(name + ": reading events failed");
    // Kept within what the buffer holds, whatever the enumerator reports, since the loop below
    // reads that many events from it.
    count = std::clamp(count, 0, kEventsPerBatch);
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* bytes = buffer.data() + static_cast<size_t>(i) * eventSize;
      CalcEvent event;
      event.tick = CalcEventLayout::ReadLE<int32_t>(bytes, CalcEventLayout::kTickOffset);
      event.fraction = CalcEventLayout::ReadLE<float>(bytes, CalcEventLayout::kFractionOffset);
      event.value = CalcEventLayout::ReadLE<double>(bytes, CalcEventLayout::kValueOffset);
      if (measured) {
        event.height = CalcEventLayout::ReadLE<double>(bytes, CalcEventLayout::kHeightOffset);
        event.width = CalcEventLayout::ReadLE<double>(bytes, CalcEventLayout::kWidthOffset);
        const int32_t unit = CalcEventLayout::ReadLE<int32_t>(bytes, CalcEventLayout::kUnitOffset);
        // A negative unit means none was assigned, so the field stays empty.
        if (unit >= 0) event.unit = unit;
      }
      // An event pending from an earlier search may lie before from.
      if (event.tick < from || event.tick >= to) continue;
      // Placed after the range test, so the draw class is asked only about events that are
      // returned.
      if (drawing) {
        std::memcpy(drawn.data(), bytes, static_cast<size_t>(eventSize));
        event.colour = drawing.Colour(drawn.data());
        event.description = drawing.Text(dataSource_.Get(), record, drawn.data(), recordValue);
      }
      result.push_back(std::move(event));
    }
    // Tested after the batch was taken over, so events that arrive together with a final S_FALSE
    // are kept.
    if (hr != S_OK || position >= to) break;
    // An enumerator that neither delivers nor moves has nothing more to give now.
    if (count == 0 && position == lastPosition && ++idle >= 2) break;
    if (count > 0 || position != lastPosition) idle = 0;
    lastPosition = position;
  }
  // A pending event delivered ahead of the search from `from` comes again in its place.
  std::stable_sort(result.begin(), result.end(),
                   [](const CalcEvent& a, const CalcEvent& b) { return a.tick < b.tick; });
  // std::unique compares neighbours only, hence the sort before it, and it keeps the copy
  // delivered first. Tick 500 with fraction 0.25 delivered twice gives one event, while fractions
  // 0.25 and 0.75 at tick 500 are two.
  result.erase(std::unique(result.begin(), result.end(),
                           [](const CalcEvent& a, const CalcEvent& b) {
                             return a.tick == b.tick && a.fraction == b.fraction;
                           }),
               result.end());
  return result;
}

// The channel counts from 0 here and from 1 in the arguments, so index 2 matches channel 3 of an
// expression. Sources that are calculations are followed down to their channels.
bool CalcEngine::ReadsChannel(int calc, int channel) const {
  const Calculation& calculation = At(calc);
  for (size_t i = 0; i < calculation.sources.size(); ++i) {
    const int source = calculation.sources[i];
    if (source < 0 && calculation.expression.arguments[i].channel - 1 == channel) return true;
    // Sources are bound so that no calculation reads itself: this ends.
    if (source >= 0 && ReadsChannel(source, channel)) return true;
  }
  return false;
}

// False when both indexes are the same, as no calculation reads itself. Prepare and
// DropEnumerators therefore compare the indexes separately.
bool CalcEngine::ReadsCalculation(int calc, int source) const {
  for (const int read : At(calc).sources)
    if (read >= 0 && (read == source || ReadsCalculation(read, source))) return true;
  return false;
}

void CalcEngine::DropEnumerators(int calc) {
  for (int other = 0; other < CalculationCount(); ++other) {
    // Readers go too, because their enumerators contain private ones built from calc's current
    // expression.
    if (other != calc && !ReadsCalculation(other, calc)) continue;
    for (ComPtr<ICalcEnum>& enumerator : calculations_[other]->enumerators) {
      if (enumerator) enumerator->ReleaseSources();
      enumerator.Reset();
    }
  }
}

void CalcEngine::OnSamplesChanged(int channel, int firstRecord, int endRecord) {
  for (int calc = 0; calc < CalculationCount(); ++calc) {
    if (!ReadsChannel(calc, channel)) continue;
    Calculation& calculation = *calculations_[calc];
    // Records past the end of the cache have no enumerator to refresh, so the range is cut to the
    // slots that exist.
    const int end = std::min(endRecord, static_cast<int>(calculation.enumerators.size()));
    for (int record = std::max(firstRecord, 0); record < end; ++record) {
      ComPtr<ICalcEnum>& enumerator = calculation.enumerators[record];
      if (!enumerator) continue;
      if (record >= recording_.RecordCount()) {
        // The record went (records were deleted): so does its enumerator.
        enumerator->ReleaseSources();
        enumerator.Reset();
        continue;
      }
      // The record's checkpoints are stale, and so are the samples its readers buffered: a
      // new set-up reads through fresh sources. An enumerator that cannot is made anew.
      try {
        // Covers just this record, as the end is exclusive. The enumerator is refreshed in place,
        // so one handed out by Events() earlier remains the cached one.
        const HRESULT hr =
            enumerator->InvalidateRecords(nullptr, nullptr, nullptr, record, record + 1);
        // Released before the result is judged, so an enumerator dropped for refusing holds no
        // sources by then. E_NOTIMPL is accepted, and the new set-up still follows.
        enumerator->ReleaseSources();
        if (FAILED(hr) && hr != E_NOTIMPL) throw CalcError("invalidation refused");
        SetupEnumerator(calc, record, enumerator.Get());
      } catch (const CalcError&) {
        // The slot is left empty and the error goes no further than this notification. The next
        // Events() call makes a new enumerator, and a lasting problem is then thrown to the
        // reader.
        enumerator.Reset();
      }
    }
  }
}

}  // namespace Kymora
