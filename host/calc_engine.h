// The host's calculation engine: calculated event channels of a recording, each an expression
// `Name(arg, ...)` evaluated by the enumerator class a module registered under that function
// name or alias ("SpikeDet", "UnitSelector"). The kymora program's commands and the host tests
// use it; it serves one enumerator per calculation and record through IEnumEventEx.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/calc_expression.h"
#include "host/child_data_container.h"
#include "host/recording/recording.h"
#include "sdk/calc_enum_class.h"

namespace Kymora {

// CalcError: why a calculation cannot be made or read, as one line.
class CalcError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The source flags the host hands to CheckSourceFlags: what kind of channel feeds a function.
inline constexpr int32_t kSourceFlagEventChannel = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t kSourceFlagSampleChannel = 0x40000000;

// Bit of the function info's second value: the parameter text opens with a word (the function
// name) followed by every parameter, the sources written as 0; without it the text holds only
// the parameters after the sources.
inline constexpr int32_t kFunctionTextLeadingWord = static_cast<int32_t>(0x80000000u);

struct CalcParameter {
  std::string name;
  double lower = 0.0;
  double upper = 0.0;
  int32_t flags = 0;
};

// CalcFunction: what a class object reports of its function.
struct CalcFunction {
  ComPtr<ICalcEnumClass2> classObject;
  std::string name;
  std::vector<std::string> aliases;
  std::string description;
  CalcFunctionInfo info;
  std::vector<CalcParameter> parameters;

  // SourceCount(): how many leading arguments are sources (the info's first value).
  int SourceCount() const;
  // Takes(): whether name is the function's name or an alias (ASCII letters in any case).
  bool Takes(std::string_view name) const;
};

// ListCalcFunctions(): every registered class object that is a calculated event-channel
// class with parameter information, in registration order.
std::vector<CalcFunction> ListCalcFunctions();

// FindCalcFunction(): the newest registered function of that name or alias.
std::optional<CalcFunction> FindCalcFunction(std::string_view name);

// CheckArguments(): throws CalcError when the arguments do not fit the parameters (count,
// kinds, bounds); channels are checked against channelCount.
void CheckArguments(const CalcFunction& function, const CalcExpression& expression,
                    int channelCount);

// ComposeParameterText(): the text the function's SetParameters reads, numbers in the classic
// form and shortest exact digits.
std::string ComposeParameterText(const CalcFunction& function, const CalcExpression& expression);

// FormatNumber(): a double in the classic form with the fewest digits that read back exactly.
std::string FormatNumber(double value);

// CalcEvent: one event as the host reads it. Measurements are present only when the event is a
// spike event measured against a spike store; unit only when one was assigned. Colour and
// description are what the draw class registered for the events' type says of the event,
// when one is (ReadEvents only).
struct CalcEvent {
  int32_t tick = 0;
  float fraction = 0.0f;
  double value = 0.0;
  std::optional<double> height;
  std::optional<double> width;
  std::optional<int32_t> unit;
  std::optional<uint32_t> colour;  // a COLORREF
  std::optional<std::string> description;  // UTF-8
};

class CalcEngine {
 public:
  // The recording must outlive the engine.
  explicit CalcEngine(Recording& recording);
  ~CalcEngine();
  CalcEngine(const CalcEngine&) = delete;
  CalcEngine& operator=(const CalcEngine&) = delete;

  // AddCalculation(): a new calculated channel; throws CalcExpressionError for text that is
  // no expression, CalcError for an unknown function, a name already taken, or arguments that
  // do not fit (nothing is added then). Returns its index. Names are compared exactly.
  int AddCalculation(const std::string& name, const std::string& expression);
  // AddEmptyCalculation(): a new calculated channel without an expression (no events until
  // one is set); throws CalcError for an empty name or one already taken.
  int AddEmptyCalculation(const std::string& name);
  // SetExpression(): replaces the calculation's expression; what was computed from the old
  // one goes, also in the calculations that read this one. Throws as AddCalculation does,
  // and for a source that reads this calculation (no calculation reads itself, even through
  // others); the old expression then stays.
  void SetExpression(int calc, const std::string& expression);
  // ClearExpression(): the calculation stays, without an expression and without events.
  void ClearExpression(int calc);
  // RemoveCalculation(): the calculation is gone: its index stays taken, its name is free,
  // and calculations that read it have no events.
  void RemoveCalculation(int calc);
  // RenameCalculation(): throws CalcError for an empty name or one another calculation has.
  void RenameCalculation(int calc, const std::string& name);
  // Reevaluate(): what was computed for the calculation, and for those that read it, is
  // computed again on the next read.
  void Reevaluate(int calc);

  // CalculationCount(): how many indexes were handed out, removed calculations included.
  int CalculationCount() const { return static_cast<int>(calculations_.size()); }
  // IsCalculation(): whether calc is a calculation that was not removed.
  bool IsCalculation(int calc) const;
  bool HasExpression(int calc) const;
  // FindCalculation(): the index of a calculation, or -1.
  int FindCalculation(std::string_view name) const;
  const std::string& CalculationName(int calc) const;
  // ExpressionText(): the expression as it was given; empty without one.
  const std::string& ExpressionText(int calc) const;
  const CalcFunction& Function(int calc) const;
  // ParameterText(): the text handed to the enumerators' SetParameters.
  const std::string& ParameterText(int calc) const;

  // Events(): the calculation's enumerator over a record, made and set up on first use (one
  // reference for the caller). Throws CalcError when the enumerator refuses or the
  // calculation has no expression.
  ComPtr<IEnumEventEx> Events(int calc, int record);

  // ReadEvents(): the events of a record with from <= tick < to, in tick order, each with the
  // colour and description of the draw class of the events' type, when one is registered.
  std::vector<CalcEvent> ReadEvents(int calc, int record, int32_t from = 0, int32_t to = INT32_MAX);

  // CountEvents(): the events of every record, read through enumerators of their own, so that
  // the ones Events() hands out keep their place; 0 without an expression. Throws CalcError
  // as Events() does.
  int64_t CountEvents(int calc);

  // UseChildData(): the recording's child data (the container of its recording object) that
  // enumerators find through their host context, so that a detector measures and sorts its
  // spikes with an attached spike store. Without it the context's container is empty.
  void UseChildData(ChildDataContainer* container);
  // UseDataSource(): the recording's data (held), handed to draw classes as the events' host
  // data source: their units, and the child data of the recording object it answers. Without
  // it draw classes get none.
  void UseDataSource(IRecordingData* source);

 private:
  struct Calculation;
  class HostContext;

  Calculation& At(int calc) const;
  // Prepare(): the calculation's expression parsed and checked into `into`, as calculation
  // calc (-1 for a new one) would read it.
  void Prepare(Calculation& into, const std::string& text, int calc) const;
  // MakeEnumerator(): a new enumerator of a calculation set up over a record; a calculation
  // that reads another one gets an enumerator of its own from it.
  ComPtr<ICalcEnum> MakeEnumerator(int calc, int record);
  void SetupEnumerator(int calc, int record, ICalcEnum* enumerator);
  // Drain(): the events of an enumerator with from <= tick < to, in tick order; described by
  // the draw class of their type when record is not negative.
  std::vector<CalcEvent> Drain(int calc, IEnumEventEx* events, int32_t from, int32_t to,
                               int record = -1);
  // OnSamplesChanged(): every enumerator that reads the channel, directly or through other
  // calculations, forgets what it computed of the records and reads their samples anew.
  void OnSamplesChanged(int channel, int firstRecord, int endRecord);
  bool ReadsChannel(int calc, int channel) const;
  // ReadsCalculation(): whether calc reads source, directly or through others.
  bool ReadsCalculation(int calc, int source) const;
  // DropEnumerators(): the enumerators of calc and of every calculation that reads it.
  void DropEnumerators(int calc);

  Recording& recording_;
  std::unique_ptr<HostContext> context_;
  std::vector<std::unique_ptr<Calculation>> calculations_;
  ComPtr<IRecordingData> dataSource_;
  int listener_ = 0;
};

}  // namespace Kymora
