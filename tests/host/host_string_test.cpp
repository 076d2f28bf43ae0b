/*
 * Checks the strings the host makes for the module and the reader that takes text out of string
 * objects. MakeString returns a string with one reference owned by the caller, which Made and
 * TakeText take over in different ways. TextOf asks an object for its length and unit size and
 * then has the characters copied, so it can also be run on ReportedString, whose answers need not
 * agree with its bytes. The tests that check for leaks compare the module's lock count before and
 * after, so their strings must be gone by the second reading.
 */
#include "host/strings/host_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/qmk_string.h"
#include "platform/com/com_object.h"

namespace {

using Kymora::MakeString;
using Kymora::TextOf;

// Adopts the reference that MakeString returns; adding another one would keep the string alive for
// good.
ComPtr<IQMKString> Made(std::u16string_view text) {
  return ComPtr<IQMKString>::Adopt(MakeString(text));
}

// Reads the text through GetBstr and frees the copy. A null BSTR becomes "(null)", which tells it
// from an allocated BSTR of length 0.
std::u16string BstrText(IQMKString* text) {
  BSTR bstr = nullptr;
  EXPECT_EQ(text->GetBstr(&bstr), S_OK);
  std::u16string result = bstr ? std::u16string(bstr, SysStringLen(bstr)) : u"(null)";
  SysFreeString(bstr);
  return result;
}

// A string object of some other library that reports what it is told: its length and unit
// size, and whether copying works. Only the slots the reader uses answer.
struct ReportedString final : IQMKString {
  ReportedString(std::string bytes, int length, int charSize, bool copies)
      : bytes_(std::move(bytes)), length_(length), charSize_(charSize), copies_(copies) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  // The counts are fixed because the objects live in an array of the test and are not freed by
  // their last Release.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SetFromBstr(BSTR) override { return E_NOTIMPL; }
  HRESULT GetBstr(BSTR*) override { return E_NOTIMPL; }
  HRESULT IsEmpty(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetLength(int*) override { return E_NOTIMPL; }
  HRESULT IsEqual(IQMKString*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsShared(VARIANT_BOOL*) override { return E_NOTIMPL; }
  int GetKind() override { return 3; }
  HRESULT CopyChars(int bufferBytes, void* dst) override {
    // Fills what it is given: the reader alone keeps the copy inside its buffer.
    if (!copies_ || bufferBytes < 0) return E_FAIL;
    // The smaller of the two sizes limits the copy, so neither the stored bytes nor the buffer are
    // overrun.
    std::memcpy(dst, bytes_.data(), std::min(bytes_.size(), static_cast<size_t>(bufferBytes)));
    return S_OK;
  }
  HRESULT GetLengthAndCharSize(int* length, int* charSize) override {
    // On failure neither result is written, so the reader must not use them.
    if (charSize_ == 0) return E_FAIL;
    *length = length_;
    *charSize = charSize_;
    return S_OK;
  }
  HRESULT GetCapacity(int*) override { return E_NOTIMPL; }
  HRESULT CreateNew(unsigned, IQMKString**) override { return E_NOTIMPL; }
  HRESULT GetVariant(VARIANT*) override { return E_NOTIMPL; }
  // Length() and Chars() give no text here: a reader that relied on them would fail the cases that
  // expect some.
  int Length() override { return 0; }
  void DeleteThis() override {}
  int Reserved17() override { return 0; }
  const OLECHAR* Chars() override { return nullptr; }

 private:
  std::string bytes_;
  int length_;
  int charSize_;  // 0: fails to report
  bool copies_;
};

TEST(HostString, AnswersItsTextThroughEverySlot) {
  // Each living string counts as a lock, so the count must be back at this value once the inner
  // block has released text, same and the temporary strings.
  const ULONG liveBefore = platform::ComModule::LockCount();
  {
    const ComPtr<IQMKString> text = Made(u"Spike");
    EXPECT_NE(text->GetKind(), kNativeStringKind) << "not laid out as the module's strings";
    EXPECT_EQ(text->Length(), 5);
    EXPECT_EQ(std::u16string(text->Chars()), u"Spike");
    int length = 0;
    int charSize = 0;
    ASSERT_EQ(text->GetLengthAndCharSize(&length, &charSize), S_OK);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(charSize, 2);
    EXPECT_EQ(BstrText(text.Get()), u"Spike");

    char16_t units[6];
    // The size is in bytes and includes the terminator: five characters need 6 units of 2 bytes,
    // so 11 bytes are refused and 12 are enough.
    EXPECT_EQ(text->CopyChars(sizeof units - 1, units), E_FAIL) << "no room for the terminator";
    ASSERT_EQ(text->CopyChars(sizeof units, units), S_OK);
    EXPECT_EQ(std::u16string(units), u"Spike");

    VARIANT value{};
    // The variant gets a BSTR of its own, which the caller has to free.
    ASSERT_EQ(text->GetVariant(&value), S_OK);
    EXPECT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(value.bstrVal, SysStringLen(value.bstrVal)), u"Spike");
    SysFreeString(value.bstrVal);

    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(text->IsEmpty(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    const QMK::String same(u"Spike");
    EXPECT_EQ(text->IsEqual(same.Rep(), &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(text->IsEqual(QMK::String(u"Spikes").Rep(), &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    // The comparison is made from both sides because each side runs its own class's IsEqual.
    EXPECT_EQ(same.Rep()->IsEqual(text.Get(), &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE) << "the module compares a host string by its text";
  }
  EXPECT_EQ(platform::ComModule::LockCount(), liveBefore) << "every string freed";
}

TEST(HostString, ChangesOnlyWhileItHasOneHolder) {
  const ComPtr<IQMKString> text = Made(u"old");
  BSTR replacement = SysAllocString(u"new");
  {
    // The second pointer raises the count to two. While it lives, a change would also alter the
    // text its holder sees, so SetFromBstr fails and the text stays "old".
    const ComPtr<IQMKString> second = text;
    VARIANT_BOOL shared = VARIANT_FALSE;
    EXPECT_EQ(text->IsShared(&shared), S_OK);
    EXPECT_EQ(shared, VARIANT_TRUE);
    EXPECT_EQ(text->SetFromBstr(replacement), E_FAIL);
    EXPECT_EQ(BstrText(second.Get()), u"old");
  }
  EXPECT_EQ(text->SetFromBstr(replacement), S_OK);
  EXPECT_EQ(BstrText(text.Get()), u"new");
  SysFreeString(replacement);

  ComPtr<IQMKString> fresh;
  // The new string has the same kind as its maker but none of its text, and 40 is the least
  // capacity it may have.
  ASSERT_EQ(text->CreateNew(40, fresh.Out()), S_OK);
  EXPECT_EQ(fresh->GetKind(), text->GetKind());
  EXPECT_EQ(fresh->Length(), 0);
  int capacity = 0;
  EXPECT_EQ(fresh->GetCapacity(&capacity), S_OK);
  EXPECT_GE(capacity, 40);
}

TEST(HostString, TextEndsAtItsFirstTerminatorAndEmptyHasNoBstr) {
  // The length 5 is given explicitly, since a view made from the literal alone would already stop
  // after "ab". MakeString itself has to cut the text to two characters.
  const ComPtr<IQMKString> cut = Made(std::u16string_view(u"ab\0cd", 5));
  EXPECT_EQ(cut->Length(), 2);
  EXPECT_EQ(BstrText(cut.Get()), u"ab");

  const ComPtr<IQMKString> empty = Made(u"");
  EXPECT_EQ(BstrText(empty.Get()), u"(null)");
  VARIANT_BOOL flag = VARIANT_FALSE;
  EXPECT_EQ(empty->IsEmpty(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(empty->IsEqual(nullptr, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE) << "a null string is the empty text";
}

TEST(HostString, TheModuleTakesACopyOfTheText) {
  const ComPtr<IQMKString> text = Made(u"Unit 1");
  const QMK::String copy(text.Get());
  EXPECT_EQ(copy, u"Unit 1");
  EXPECT_NE(copy.Rep(), text.Get());
  EXPECT_EQ(TextOf(copy.Rep()), u"Unit 1") << "and its own strings read back the same";
}

TEST(HostString, TakingTheTextReleasesTheString) {
  const ULONG liveBefore = platform::ComModule::LockCount();
  // TakeText reads the text and releases the string; without that release the lock count would
  // stay one higher.
  EXPECT_EQ(Kymora::TakeText(MakeString(u"Fast spikes")), u"Fast spikes");
  EXPECT_EQ(platform::ComModule::LockCount(), liveBefore);
  EXPECT_EQ(Kymora::TakeText(nullptr), u"");
}

TEST(HostString, ReadsWhatAnyStringObjectReports) {
  const std::u16string wide = u"Kanal";
  // Holds the terminator too: 6 units of 2 bytes, 12 bytes in all.
  const std::string wideBytes(reinterpret_cast<const char*>(wide.c_str()), 2 * (wide.size() + 1));
  struct Case {
    const char* name;
    ReportedString text;
    std::u16string expected;
  };
  // The reported length decides where the text ends: with length 3 the bytes go on with "al", yet
  // only "Kan" may come back. Failures and lengths or unit sizes that cannot be used give the
  // empty text.
  Case cases[] = {
      {"two-byte units", {wideBytes, 5, 2, true}, u"Kanal"},
      {"one-byte units in the ANSI code page", {"caf\xE9", 4, 1, true}, u"caf\u00E9"},
      {"a shorter length than its text", {wideBytes, 3, 2, true}, u"Kan"},
      {"a failed copy", {wideBytes, 5, 2, false}, u""},
      {"a failed report", {wideBytes, 5, 0, true}, u""},
      {"no length", {wideBytes, 0, 2, true}, u""},
      {"a negative length", {wideBytes, -4, 2, true}, u""},
      {"an unknown unit size", {wideBytes, 5, 4, true}, u""},
  };
  for (Case& c : cases) EXPECT_EQ(TextOf(&c.text), c.expected) << c.name;
  EXPECT_EQ(TextOf(nullptr), u"");
  // The single ANSI byte E9 becomes U+00E9, which takes the two bytes C3 A9 in UTF-8.
  EXPECT_EQ(Kymora::Utf8Of(&cases[1].text), "caf\xC3\xA9");
}

}  // namespace
