// Loading texts from a string table (the module's own, or the host program's with a null
// handle) in the running application's language, and the brand words that replace the product,
// hardware and maker placeholders in them. Every user-visible text of the module comes this way.
#pragma once

#include <span>

#include "foundation/qmk_string.h"
#include "platform/com/win_types.h"

// LoadResourceString(): *out becomes string id of the module (null: the host program), looked
// up in the current application's language first, then in the system's choice; empty when
// there is none. With substitute the brand words are applied.
void LoadResourceString(QMK::String* out, HMODULE module, unsigned id, bool substitute);

// BrandWordTable: the placeholders and the words that replace them, in the order they are
// applied ("KYMOFORWINDOWS" before "KYMO"). Built once per process on first use.
class BrandWordTable {
 public:
  struct Entry {
    QMK::String token;
    QMK::String word;
  };

  static const BrandWordTable& Instance();

  std::span<const Entry> Entries() const { return entries_; }
  // Apply(): replaces every occurrence of each token in turn; the search goes on behind each
  // inserted word, so a word that contains its token is not replaced again.
  void Apply(QMK::String* text) const;

 private:
  BrandWordTable();

  Entry entries_[4];
};
