/*
 * Wraps a UTF-16 text as an IQMKString object and reads the text of such objects back.
 * MakeString() builds a HostString with Create(); TextOf() goes the other way and uses nothing but
 * GetLengthAndCharSize() and CopyChars(), so it reads host strings and foreign ones alike.
 * Utf8Of(), TakeText() and IsEqual() are built on it. The free functions let std::bad_alloc
 * through, while the methods that may allocate turn it into E_OUTOFMEMORY for their callers.
 */
#include "host/strings/host_string.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/com/codepage.h"
#include "platform/com/com_object.h"

namespace Kymora {
namespace {

// Lengths travel as int through the slots.
constexpr size_t kMaxUnits = INT_MAX - 1;

// HostString: an immutable text while shared; the one holder may replace it (SetFromBstr).
class HostString final : public platform::ComObject<HostString, IQMKString> {
 public:
  explicit HostString(std::u16string text) : text_(std::move(text)) {}

  HRESULT SetFromBstr(BSTR text) override {
    if (RefCount() > 1) return E_FAIL;
    try {
      // The explicit length keeps 0 units inside the BSTR; a null BSTR counts as n = 0 and clears
      // the text.
      const UINT n = text ? SysStringLen(text) : 0;
      text_.assign(text ? text : u"", n);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT GetBstr(BSTR* out) override {
    if (!out) return E_FAIL;
    // A BSTR already in *out is freed, so the caller must pass null or a BSTR it owns, not an
    // uninitialised variable.
    if (*out) SysFreeString(*out);
    *out = nullptr;
    // Empty text comes back as a null BSTR with S_OK; null alone is no sign of failure.
    if (text_.empty()) return S_OK;
    *out = Bstr();
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT IsEmpty(VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = text_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT GetLength(int* out) override {
    if (!out) return E_POINTER;
    *out = Length();
    return S_OK;
  }
  HRESULT IsEqual(IQMKString* other, VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = VARIANT_FALSE;
    try {
      // Null equals an empty string. The pointer test comes first and spares the copy that
      // TextOf() makes, which can throw.
      const bool equal = other == this || (other ? TextOf(other) == text_ : text_.empty());
      *out = equal ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT IsShared(VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = RefCount() > 1 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  int GetKind() override { return kHostStringKind; }
  HRESULT CopyChars(int bufferBytes, void* dst) override {
    // The terminator counts: "abc" needs (3 + 1) * 2 = 8 bytes, and a buffer of 7 fails with
    // nothing written.
    const size_t bytes = (text_.size() + 1) * sizeof(char16_t);
    if (!dst || bufferBytes < 0 || static_cast<size_t>(bufferBytes) < bytes) return E_FAIL;
    std::memcpy(dst, text_.c_str(), bytes);
    return S_OK;
  }
  HRESULT GetLengthAndCharSize(int* length, int* charSize) override {
    if (!length || !charSize) return E_POINTER;
    *length = Length();
    *charSize = sizeof(char16_t);
    return S_OK;
  }
  HRESULT GetCapacity(int* out) override {
    if (!out) return E_POINTER;
    *out = static_cast<int>(std::min(text_.capacity(), kMaxUnits));
    return S_OK;
  }
  HRESULT CreateNew(unsigned capacity, IQMKString** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (capacity > kMaxUnits) return E_OUTOFMEMORY;
    try {
      std::u16string text;
      text.reserve(capacity);
      *out = Create(std::move(text));
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT GetVariant(VARIANT* out) override {
    if (!out) return E_POINTER;
    BSTR text = nullptr;
    // Allocated before out is touched, so a failure leaves the VARIANT as it was. On success its
    // old contents are overwritten without being cleared.
    if (!text_.empty() && !(text = Bstr())) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    out->bstrVal = text;
    return S_OK;
  }
  int Length() override { return static_cast<int>(text_.size()); }
  void DeleteThis() override { delete this; }
  int Reserved17() override { return 0; }
  const OLECHAR* Chars() override { return text_.c_str(); }

 private:
  BSTR Bstr() const {
    try {
      return SysAllocStringLen(text_.data(), static_cast<UINT>(text_.size()));
    } catch (...) {
      return nullptr;
    }
  }

  std::u16string text_;
};

}  // namespace

std::u16string TextOf(IQMKString* text) {
  int length = 0;
  int charSize = 0;
  if (!text || FAILED(text->GetLengthAndCharSize(&length, &charSize)) || length <= 0) return {};
  // Room for the terminator that CopyChars writes too; the object never writes past the size
  // it is given, whatever length it claimed.
  const size_t units = static_cast<size_t>(length) + 1;
  if (charSize == sizeof(char16_t)) {
    // CopyChars() takes its size as an int, so 1073741823 units, terminator included, are the most
    // that fit.
    if (units * sizeof(char16_t) > INT_MAX) throw std::bad_alloc();
    std::u16string result(units, u'\0');
    if (FAILED(text->CopyChars(static_cast<int>(units * sizeof(char16_t)), result.data())))
      return {};
    result.resize(units - 1);
    return result;
  }
  if (charSize == 1) {
    if (units > INT_MAX) throw std::bad_alloc();
    std::string bytes(units, '\0');
    if (FAILED(text->CopyChars(static_cast<int>(units), bytes.data()))) return {};
    // This branch stops at the first 0 byte, whereas the UTF-16 branch keeps all the units
    // reported.
    bytes.resize(std::strlen(bytes.c_str()));
    return platform::AnsiToUtf16(bytes);
  }
  return {};
}

std::string Utf8Of(IQMKString* text) { return platform::Utf16ToUtf8(TextOf(text)); }

std::u16string TakeText(IQMKString* text) {
  // Adopt() takes over the caller's reference without adding one; held releases it on return and
  // also when TextOf() throws.
  const ComPtr<IQMKString> held = ComPtr<IQMKString>::Adopt(text);
  return TextOf(text);
}

IQMKString* MakeString(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  if (text.size() > kMaxUnits) throw std::bad_alloc();
  return HostString::Create(std::u16string(text));
}

}  // namespace Kymora
