/*
 * Keeps the host's message texts in one constant table and hands it, tagged with
 * kHostStringsLanguage, to the platform's string tables. RegisterHostStrings() has to run before a
 * text is looked up there. Ids are part of the contract: in 20012 to 20017 a text's place stands
 * for its failure code, so 0x20000101 gives 20012 and 0x20000103, two further on, gives 20014, the
 * code page text. Renumbering or swapping entries there would show the wrong message without any
 * error.
 */
#include "host/texts/host_strings.h"

namespace kymora {
namespace {

// Placeholders KYMO, VOLTRIX and OEM become the product, hardware and maker names when the
// texts are loaded with substitution.
constexpr platform::StringTableEntry kHostStrings[] = {
    {20001, u"Please enter a number from %1 to %2."},
    {20007, u"KYMO Regional Settings"},
    {20008,
     u"The regional settings of this computer could not be read. Numbers and dates are shown "
     u"in the standard format."},
    {20009,
     u"The date separator of the regional settings is the same as the decimal separator. "
     u"Dates and numbers may be read wrongly; please choose different separators."},
    {20010,
     u"The list separator of the regional settings is the same as the decimal separator. "
     u"Lists of numbers may be read wrongly; please choose different separators."},
    {20011,
     u"The decimal separator \"%1\" (character codes:%2) is not supported. KYMO reads numbers "
     u"with \".\" or \",\" as decimal separator."},
    {20012, u"The language of the regional settings is not supported by the run-time library."},
    {20013,
     u"The country or region of the regional settings is not supported by the run-time library."},
    {20014, u"The code page of the regional settings is not supported by the run-time library."},
    {20015, u"The regional settings name a locale that the run-time library does not know."},
    {20016, u"The locale of the regional settings could not be loaded."},
    {20017, u"The locale of the regional settings is incomplete."},
    {20018, u"The number format of the regional settings could not be applied: %1"},

    {57345, u"An internal error occurred in KYMO."},
    {57346, u"The requested operation is not supported."},
    {57347, u"Not enough memory is available to complete the operation."},
    {57348, u"The stored text is damaged."},
    {57349, u"The file was written by a newer version of KYMO and cannot be read by this version."},
    {57350, u"The file could not be read."},
    {57351, u"The file could not be written."},
    {57352, u"The stored data has an unknown format."},
    {57353, u"The stored data is incomplete."},
    {57354, u"The stored data is damaged."},
    {57355, u"The object is not initialised."},
    {57356, u"The operation is not allowed in the current state."},
    {57357, u"An argument is not valid."},
    {57358, u"A value is outside its allowed range."},
    {57359, u"The requested item could not be found."},
    {57360, u"The operation was cancelled."},
    {57361, u"The VOLTRIX hardware is not available."},
};

}  // namespace

// The span points into the constant array, so it owns nothing and stays valid for the whole run.
// It shows the entries in the order written above, which is why a new one has to go in at its
// place by id.
std::span<const platform::StringTableEntry> HostStringTable() { return kHostStrings; }

void RegisterHostStrings() {
  // The texts go in as written, with KYMO, VOLTRIX and %1 still in them.
  platform::RegisterStringTable(nullptr, kHostStringsLanguage, HostStringTable());
}

}  // namespace kymora
