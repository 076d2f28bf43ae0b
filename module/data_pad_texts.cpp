/*
 * Turns a function number into its name, short name, description or units. The 80 functions are
 * two single ones, channel and selected unit, plus 6 groups of 13 statistics, whose string ids are
 * computed from a group base and a statistic offset. Each kind of text is loaded as a whole table
 * on its first valid request and then reused.
 */
#include "module/data_pad_texts.h"

#include <array>

#include "analysis/data_pad_statistics.h"
#include "analysis/document_texts.h"
#include "analysis/spike_doc.h"
#include "resources/module_strings.h"

namespace Neuvane {
namespace {

using TextTable = std::array<QMK::String, kDataPadFunctionCount>;

// The first of each group's 28 texts.
constexpr unsigned kGroupBase[kDataPadGroupCount] = {
    StringId::kDataPadAmplitudeBase,       StringId::kDataPadIntervalBase,
    StringId::kDataPadPsthBase,            StringId::kDataPadRateMeterBase,
    StringId::kDataPadAutoCorrelationBase, StringId::kDataPadCrossCorrelationBase};
// A statistic's description lies at base + d, its name at base + d + 1.
constexpr unsigned kDescriptionOffset[kDataPadStatisticCount] = {2,  24, 22, 4, 11, 18, 26,
                                                                  0,  20, 6,  9, 13, 16};
// The 13 description and name pairs fill 26 of a group's 28 places; 8 and 15 are left for these
// two short names.
constexpr unsigned kMaximumAtOffset = 8;
constexpr unsigned kMinimumAtOffset = 15;

enum class TextKind { kName, kShortName, kDescription };

// The two single functions are settled first because they belong to no group or statistic. For the
// rest, the statistic at index 0 has offset 2, so its description is base + 2 and its name base +
// 3; just the two bin statistics have a short name of their own.
unsigned TextId(TextKind kind, int32_t number) {
  if (number == kDataPadChannel)
    return kind == TextKind::kDescription ? StringId::kDataPadChannelDescription
                                          : StringId::kDataPadChannelName;
  if (number == kDataPadSelectedUnit)
    return kind == TextKind::kDescription ? StringId::kDataPadSelectedUnitDescription
                                          : StringId::kDataPadSelectedUnitName;
  const unsigned base = kGroupBase[GroupOf(number)];
  const DataPadStatistic s = StatisticOf(number);
  const unsigned d = kDescriptionOffset[s];
  if (kind == TextKind::kDescription) return base + d;
  if (kind == TextKind::kShortName && s == kBinWithMaximum) return base + kMaximumAtOffset;
  if (kind == TextKind::kShortName && s == kBinWithMinimum) return base + kMinimumAtOffset;
  return base + d + 1;
}

TextTable LoadTable(TextKind kind) {
  TextTable table;
  for (int32_t n = 0; n < kDataPadFunctionCount; ++n)
    table[static_cast<size_t>(n)] = DocumentText(TextId(kind, n));
  return table;
}

HRESULT Answer(const QMK::String& text, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = text.AddRefRep();
  return S_OK;
}

// The number is checked before it indexes the table; on E_FAIL, out is left untouched.
HRESULT AnswerFrom(const TextTable& table, int32_t number, IQMKString** out) {
  if (!IsDataPadFunction(number)) return E_FAIL;
  return Answer(table[static_cast<size_t>(number)], out);
}

}  // namespace

HRESULT DataPadName(int32_t number, IQMKString** out) {
  // Checked ahead of the static table, so a bad number does not trigger the load.
  if (!IsDataPadFunction(number)) return E_FAIL;
  static const TextTable names = LoadTable(TextKind::kName);
  return AnswerFrom(names, number, out);
}

HRESULT DataPadShortName(int32_t number, IQMKString** out) {
  if (!IsDataPadFunction(number)) return E_FAIL;
  static const TextTable shortNames = LoadTable(TextKind::kShortName);
  return AnswerFrom(shortNames, number, out);
}

HRESULT DataPadDescription(int32_t number, IQMKString** out) {
  if (!IsDataPadFunction(number)) return E_FAIL;
  static const TextTable descriptions = LoadTable(TextKind::kDescription);
  return AnswerFrom(descriptions, number, out);
}

// Statistics that are positions on the x axis take that axis's units: the document's amplitude
// units in the amplitude group, seconds in the other groups. The rest answer the no-units text.
HRESULT DataPadUnits(const SpikeDoc& document, int32_t number, IQMKString** out) {
  if (!IsDataPadFunction(number)) return E_FAIL;
  static const QMK::String counts = DocumentText(StringId::kNoUnits);
  static const QMK::String seconds = DocumentText(StringId::kSecondsUnits);
  // These two must leave before StatisticOf and GroupOf, which apply to grouped functions.
  if (number == kDataPadChannel || number == kDataPadSelectedUnit) return Answer(counts, out);
  if (!IsXStatistic(StatisticOf(number))) return Answer(counts, out);
  // Read from the document at each call, not cached like the fixed texts, so a change of units
  // shows at once.
  if (GroupOf(number) == kAmplitudeGroup) return Answer(document.amplitudeUnits, out);
  return Answer(seconds, out);
}

}  // namespace Neuvane
