// Texts that cross to the module as IQMKString, for host code that does not use the module's
// string library: an immutable UTF-16 text behind the interface, and reading any IQMKString
// back into a std::u16string. The axis component hands its units text out through it.
#pragma once

#include <string>

#include "platform/com/com_object.h"
#include "sdk/qmk_string_interface.h"

namespace Kymora {

// QmkText: one UTF-16 text, fixed when made. Its kind is not the module library's, so the
// module copies the characters instead of sharing the representation.
class QmkText : public platform::ComObject<QmkText, IQMKString> {
 public:
  // Make(): a new text with one reference; null when memory runs out.
  static IQMKString* Make(std::u16string text);

  HRESULT SetFromBstr(BSTR text) override;
  HRESULT GetBstr(BSTR* out) override;
  HRESULT IsEmpty(VARIANT_BOOL* out) override;
  HRESULT GetLength(int* out) override;
  HRESULT IsEqual(IQMKString* other, VARIANT_BOOL* out) override;
  HRESULT IsShared(VARIANT_BOOL* out) override;
  int GetKind() override;
  HRESULT CopyChars(int bufferBytes, void* dst) override;
  HRESULT GetLengthAndCharSize(int* length, int* charSize) override;
  HRESULT GetCapacity(int* out) override;
  HRESULT CreateNew(unsigned capacity, IQMKString** out) override;
  HRESULT GetVariant(VARIANT* out) override;
  int Length() override;
  void DeleteThis() override;
  int Reserved17() override;
  const OLECHAR* Chars() override;

 private:
  friend class platform::ComObject<QmkText, IQMKString>;
  explicit QmkText(std::u16string text) : text_(std::move(text)) {}

  std::u16string text_;
};

// The kind QmkText answers: not kNativeStringKind.
inline constexpr int kHostTextKind = 1;

// TextOf(): the characters of any IQMKString (empty for null); the caller keeps its reference.
std::u16string TextOf(IQMKString* text);

}  // namespace Kymora
