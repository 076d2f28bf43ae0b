/*
 * Puts a fixed UTF-16 text behind the IQMKString interface and reads other such texts back. Make()
 * builds the object and turns an allocation failure into null; the getters answer from the one
 * stored string, which no method changes. TextOf() goes the other way, through the interface
 * alone, so it works with other implementations, and IsEqual() uses it to compare with them.
 */
#include "host/qmk_text.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Kymora {

IQMKString* QmkText::Make(std::u16string text) {
  try {
    return Create(std::move(text));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The text is fixed: shared or not, nobody writes into it.
HRESULT QmkText::SetFromBstr(BSTR) { return E_FAIL; }

HRESULT QmkText::GetBstr(BSTR* out) {
  if (!out) return E_FAIL;
  if (*out) SysFreeString(*out);
  *out = nullptr;
  // An empty text comes back as a null BSTR with S_OK, so callers must take null as empty and not
  // as a failure.
  if (text_.empty()) return S_OK;
  try {
    *out = SysAllocStringLen(text_.data(), static_cast<UINT>(text_.size()));
  } catch (...) {
    *out = nullptr;
  }
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT QmkText::IsEmpty(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = text_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT QmkText::GetLength(int* out) {
  if (!out) return E_POINTER;
  *out = Length();
  return S_OK;
}

HRESULT QmkText::IsEqual(IQMKString* other, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  // The identity test comes first and saves copying the text. A null other reads as empty, so it
  // equals an empty text.
  try {
    *out = (other == this || TextOf(other) == text_) ? VARIANT_TRUE : VARIANT_FALSE;
  } catch (const std::bad_alloc&) {
    *out = VARIANT_FALSE;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT QmkText::IsShared(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = RefCount() > 1 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

int QmkText::GetKind() { return kHostTextKind; }

HRESULT QmkText::CopyChars(int bufferBytes, void* dst) {
  // Counted in bytes with the terminator: "abc" needs 8, and a smaller buffer is refused with
  // nothing written.
  const size_t bytes = (text_.size() + 1) * sizeof(char16_t);
  if (!dst || bufferBytes < 0 || static_cast<size_t>(bufferBytes) < bytes) return E_FAIL;
  std::memcpy(dst, text_.c_str(), bytes);
  return S_OK;
}

HRESULT QmkText::GetLengthAndCharSize(int* length, int* charSize) {
  if (!length || !charSize) return E_POINTER;
  *length = Length();
  *charSize = sizeof(char16_t);
  return S_OK;
}

HRESULT QmkText::GetCapacity(int* out) {
  if (!out) return E_POINTER;
  *out = Length();
  return S_OK;
}

HRESULT QmkText::CreateNew(unsigned, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = Make(std::u16string());
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT QmkText::GetVariant(VARIANT* out) {
  if (!out) return E_POINTER;
  // Must start null, because GetBstr() frees whatever its argument holds.
  BSTR text = nullptr;
  const HRESULT hr = GetBstr(&text);
  if (FAILED(hr)) return hr;
  out->vt = VT_BSTR;
  out->bstrVal = text;
  return S_OK;
}

// Capped so that the size fits the interface's int.
int QmkText::Length() { return static_cast<int>(std::min<size_t>(text_.size(), INT32_MAX - 1)); }

void QmkText::DeleteThis() { delete this; }

int QmkText::Reserved17() { return 0; }

const OLECHAR* QmkText::Chars() { return text_.c_str(); }

std::u16string TextOf(IQMKString* text) {
  if (!text) return {};
  int length = 0;
  int charSize = 0;
  // A failed call, a length of zero or less and another character size all read as an empty text;
  // the caller cannot tell them apart.
  if (FAILED(text->GetLengthAndCharSize(&length, &charSize)) || length <= 0 ||
      charSize != sizeof(char16_t))
    return {};
  const OLECHAR* chars = text->Chars();
  if (!chars) return {};
  return std::u16string(chars, static_cast<size_t>(length));
}

}  // namespace Kymora
