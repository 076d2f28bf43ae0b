// The host's numbering of SI prefixes: the index a channel's units report
// (IChannelUnits::GetPrefixIndex) and the recordings keep. The module knows it as
// QMK::SIPrefixIndex.
#pragma once

enum SIPrefixIndex : int {
  kSIPrefixAtto = 2,
  kSIPrefixFemto = 3,
  kSIPrefixPico = 4,
  kSIPrefixNano = 5,
  kSIPrefixMicro = 6,
  kSIPrefixMilli = 7,
  kSIPrefixNone = 8,
  kSIPrefixKilo = 9,
  kSIPrefixMega = 10,
  kSIPrefixGiga = 11,
};
