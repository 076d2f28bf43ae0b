/*
 * Turns a string id into text in two steps: a lookup that works on views into the loaded resource,
 * then a copy into a string of its own, which the brand words may edit. The word table is built on
 * the first substitution and only read afterwards.
 */
#include "foundation/resource_string.h"

#include <algorithm>
#include <string_view>

#include "platform/owl/application.h"
#include "platform/win32/resources.h"

namespace {

// The text of entry id in the block found, or empty.
std::u16string_view EntryOf(HMODULE module, HRSRC block, unsigned id) {
  if (!block) return {};
  const void* data = LockResource(LoadResource(module, block));
  return platform::StringInBlock(data, SizeofResource(module, block), id & 15);
}

}  // namespace

void LoadResourceString(QMK::String* out, HMODULE module, unsigned id, bool substitute) {
  // A string table has 16-bit ids; a larger id must not alias a lower one.
  if (id == 0 || id > 0xFFFF) {
    *out = QMK::String();
    return;
  }
  // Strings are stored in blocks of 16, numbered from 1: id 37 lies in block (37 >> 4) + 1 = 3, at
  // entry 37 & 15 = 5.
  const LPCWSTR blockName = MAKEINTRESOURCEW((id >> 4) + 1);
  std::u16string_view text;
  if (TApplication* application = platform::GetApplicationObject())
    text = EntryOf(module,
                   FindResourceExW(module, RT_STRING, blockName, application->GetCurrentLanguage()),
                   id);
  // Also reached when the language has the block but an empty entry in it. FindResourceW takes the
  // name before the type, FindResourceExW the type before the name.
  if (text.empty()) text = EntryOf(module, FindResourceW(module, blockName, RT_STRING), id);
  if (text.empty()) {
    *out = QMK::String();
    return;
  }
  QMK::String result;
  const unsigned n = static_cast<unsigned>(text.size());
  char16_t* units = result.AllocBuffer(n + 1);
  std::copy(text.begin(), text.end(), units);
  result.SetLength(n);
  if (substitute) BrandWordTable::Instance().Apply(&result);
  *out = result;
}

// The first token begins with the second: in the other order its first four letters would be
// replaced and FORWINDOWS would stay in the text.
BrandWordTable::BrandWordTable()
    : entries_{{u"KYMOFORWINDOWS", u"Kymora"},
               {u"KYMO", u"Kymora"},
               {u"VOLTRIX", u"Voltrix"},
               {u"OEM", u"Quillmark"}} {}

const BrandWordTable& BrandWordTable::Instance() {
  static const BrandWordTable table;
  return table;
}

void BrandWordTable::Apply(QMK::String* text) const {
  for (const Entry& entry : entries_) {
    const unsigned tokenLength = entry.token.Length();
    size_t from = 0;
    for (;;) {
      const size_t hit = text->View().find(entry.token.View(), from);
      if (hit == std::u16string_view::npos) break;
      text->Replace(static_cast<unsigned>(hit), tokenLength, entry.word);
      from = hit + entry.word.Length();
    }
  }
}
