// libFuzzer target for the GUID text reader: the input is read as UTF-16 text (two bytes a
// unit, little-endian) and as narrow text. A text is refused, leaving GUID_NULL, or read; what
// is read is written back in the braced form, which reads to the same GUID, and the narrow and
// wide readers agree wherever the text is ASCII.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr GUID kMarker = MakeGuid("{D6F52E84-B34D-11D3-80C7-005004AD3C53}");

void CheckWritten(const GUID& guid) {
  const std::u16string text = FormatGuid(guid);
  Check(text.size() == 38 && text.front() == u'{' && text.back() == u'}');
  const std::string narrow = FormatGuidNarrow(guid);
  Check(std::u16string(narrow.begin(), narrow.end()) == text);
  GUID again = kMarker;
  Check(ParseGuid(text, again) && again == guid);
  // The bare form reads too.
  again = kMarker;
  Check(ParseGuid(std::u16string_view(text).substr(1, 36), again) && again == guid);
}

bool ReadNarrow(std::string_view text, GUID& out) {
  GUID guid{};
  const bool read = platform_detail::ParseGuidText(text, guid);
  out = read ? guid : GUID_NULL;
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string wide;
  for (size_t i = 0; i + 1 < size; i += 2)
    wide.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  GUID guid = kMarker;
  if (ParseGuid(wide, guid)) {
    CheckWritten(guid);
  } else {
    Check(guid == GUID_NULL);
  }

  const std::string_view narrow(reinterpret_cast<const char*>(data), size);
  GUID fromNarrow = kMarker;
  const bool read = ReadNarrow(narrow, fromNarrow);
  if (!read) Check(fromNarrow == GUID_NULL);
  // The same characters through the wide reader, where each byte is one ASCII character.
  bool ascii = true;
  for (char c : narrow) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    GUID fromWide = kMarker;
    Check(ParseGuid(std::u16string(narrow.begin(), narrow.end()), fromWide) == read);
    Check(fromWide == fromNarrow);
  }
  if (read) CheckWritten(fromNarrow);
  return 0;
}
