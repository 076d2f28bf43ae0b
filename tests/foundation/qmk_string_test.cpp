/*
 * Exercises a copy-on-write UTF-16 string, the interface slots of its representation and the
 * helpers that lend its storage to callers. Copies share one counted representation and a change
 * moves the changed string to a private one, which the tests observe through Rep() pointers,
 * counts and capacities. One fake has the native layout and is shared by reference; the other is
 * reachable through its slots only, so its text is copied. Out-parameter helpers and writable
 * buffers take effect when they are destroyed, so inner scopes end before results are checked.
 * Several tests compare the number of live BSTRs to catch leaks.
 */
#include "foundation/qmk_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/oleauto.h"
#include "tests/support/fake_unknown.h"

namespace {

using QMK::String;

// References held on a representation: AddRef and Release both answer the new count.
int RefCount(const String& s) {
  // The pair leaves the count as it was: a sole owner goes from 1 to 2 and back, and 1 is
  // answered. The result means little while another thread still copies the string.
  s.Rep()->AddRef();
  return static_cast<int>(s.Rep()->Release());
}

// A representation of another module built on the same library: our layout, its own vtable
// and heap. It counts how often its maker was asked to destroy it. Its count lives in the
// header that the library reads right after the vtable, so it keeps its own IUnknown.
struct FakeNativeRep final : IQMKString {
  // The text may have at most 15 units, because its terminator is copied into the 16 units as
  // well.
  explicit FakeNativeRep(const char16_t* text, int* deletions) : deletions_(deletions) {
    header.narrow = nullptr;
    header.narrowValid = 0;
    // This one reference belongs to whoever created the object; the test passes it on through
    // Attach.
    header.refs.store(1);
    header.capacity = sizeof(units) / sizeof(units[0]);
    const auto n = std::char_traits<char16_t>::length(text);
    std::char_traits<char16_t>::copy(units, text, n + 1);
    // The stored length counts the terminator: "shared" is stored as 7, and Length() takes the one
    // off again to answer 6.
    header.length = static_cast<unsigned>(n + 1);
  }
  HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG AddRef() override { return static_cast<ULONG>(++header.refs); }
  // Reaching zero destroys nothing here. Destruction is a separate call to DeleteThis, which lets
  // the test count it.
  ULONG Release() override { return static_cast<ULONG>(--header.refs); }
  HRESULT SetFromBstr(BSTR) override { return E_NOTIMPL; }
  HRESULT GetBstr(BSTR*) override { return E_NOTIMPL; }
  HRESULT IsEmpty(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetLength(int*) override { return E_NOTIMPL; }
  HRESULT IsEqual(IQMKString*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsShared(VARIANT_BOOL*) override { return E_NOTIMPL; }
  int GetKind() override { return kNativeStringKind; }
  HRESULT CopyChars(int, void*) override { return E_NOTIMPL; }
  HRESULT GetLengthAndCharSize(int*, int*) override { return E_NOTIMPL; }
  HRESULT GetCapacity(int*) override { return E_NOTIMPL; }
  HRESULT CreateNew(unsigned, IQMKString**) override { return E_NOTIMPL; }
  HRESULT GetVariant(VARIANT*) override { return E_NOTIMPL; }
  int Length() override { return static_cast<int>(header.length - 1); }
  // The counter lives outside the object, so it can still be read after the delete. A narrow text
  // attached to the header has to come from malloc, as it is freed here; null is fine.
  void DeleteThis() override {
    ++*deletions_;
    std::free(header.narrow);
    delete this;
  }
  int Reserved17() override { return 0; }
  const OLECHAR* Chars() override { return units; }

  // Has to stay the first data member: members are laid out in declaration order, and anything
  // placed above it would shift the fields that the library finds by position.
  QMKString::RepHeader header;
  char16_t units[16];
  int* deletions_;
};

// A string interface of a library with another layout: only the slots a copy and a
// comparison use. Its text is 1- or 2-byte; it counts the BSTRs it handed out.
struct FakeForeignString final : test_support::FakeUnknown<IQMKString> {
  // The count starts at 1 for the test's own hold, so 1 after a copy means that the copy kept no
  // reference.
  FakeForeignString(std::u16string wide, std::string narrow, int charSize)
      : FakeUnknown(1), wide_(std::move(wide)), narrow_(std::move(narrow)), charSize_(charSize) {}
  HRESULT SetFromBstr(BSTR) override { return E_NOTIMPL; }
  // The caller's slot must hold null or a BSTR it owns, since that value is freed first. Empty
  // text is answered with a null BSTR and still counts as one given.
  HRESULT GetBstr(BSTR* out) override {
    if (*out) SysFreeString(*out);
    *out = wide_.empty() ? nullptr : SysAllocStringLen(wide_.data(), UINT(wide_.size()));
    ++bstrsGiven;
    return S_OK;
  }
  HRESULT IsEmpty(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetLength(int*) override { return E_NOTIMPL; }
  HRESULT IsEqual(IQMKString*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsShared(VARIANT_BOOL*) override { return E_NOTIMPL; }
  int GetKind() override { return 3; }
  // Sizes are in bytes and include the terminator: a wide text of 4 units needs 2 * (4 + 1) = 10.
  // A buffer that is too small is left untouched.
  HRESULT CopyChars(int bufferBytes, void* dst) override {
    const size_t bytes = charSize_ == 2 ? 2 * (wide_.size() + 1) : narrow_.size() + 1;
    if (size_t(bufferBytes) < bytes) return E_FAIL;
    std::memcpy(dst, charSize_ == 2 ? static_cast<const void*>(wide_.c_str()) : narrow_.c_str(),
                bytes);
    return S_OK;
  }
  // The length leaves out the terminator, unlike the byte count that CopyChars demands. Any
  // charSize_ other than 2 measures the narrow text.
  HRESULT GetLengthAndCharSize(int* length, int* charSize) override {
    *length = int(charSize_ == 2 ? wide_.size() : narrow_.size());
    *charSize = charSize_;
    return S_OK;
  }
  HRESULT GetCapacity(int*) override { return E_NOTIMPL; }
  HRESULT CreateNew(unsigned, IQMKString**) override { return E_NOTIMPL; }
  HRESULT GetVariant(VARIANT*) override { return E_NOTIMPL; }
  int Length() override { return 0; }
  // The fakes of this type live on the stack, so there is nothing to delete.
  void DeleteThis() override {}
  int Reserved17() override { return 0; }
  // Neither this slot nor Length() gives usable text, so a correct copy must have come through one
  // of the other slots.
  const OLECHAR* Chars() override { return nullptr; }

  int bstrsGiven = 0;

 private:
  std::u16string wide_;
  std::string narrow_;
  int charSize_;
};

TEST(QMKString, CopiesShareAndChangesMakePrivate) {
  String a(u"alpha");
  String b(a);
  String c;
  c = a;
  EXPECT_EQ(a.Rep(), b.Rep());
  EXPECT_EQ(a.Rep(), c.Rep());
  EXPECT_EQ(RefCount(a), 3);

  // Each changed string leaves the shared representation and drops its reference: the count of 3
  // falls to 2 with this append and to 1 with the Replace below.
  b += u'!';
  c.Replace(0, 1, String(u"A"));
  EXPECT_EQ(a.View(), u"alpha");
  EXPECT_EQ(b.View(), u"alpha!");
  EXPECT_EQ(c.View(), u"Alpha");
  EXPECT_EQ(RefCount(a), 1);

  const String& self = a;  // through a reference: the compiler would flag a plain a = a
  a = self;                // self-assignment keeps the one reference
  EXPECT_EQ(RefCount(a), 1);
  EXPECT_EQ(a, u"alpha");
}

TEST(QMKString, EmptyStringsShareOneRepresentation) {
  const String byDefault;
  const String fromEmpty(u"");
  const String fromNull(static_cast<const char16_t*>(nullptr));
  // A null text wins over the count; the 5 units are never read.
  const String fromNone(static_cast<const char16_t*>(nullptr), 5);
  const String fromNullInterface(static_cast<IQMKString*>(nullptr));
  for (const String* s : {&fromEmpty, &fromNull, &fromNone, &fromNullInterface}) {
    EXPECT_EQ(s->Rep(), byDefault.Rep());
  }
  EXPECT_EQ(byDefault.Rep(), QMKString::GetEmptyRep());
  EXPECT_EQ(byDefault.Capacity(), 9u);
  // The length counts the terminator, so the empty text has 1. A different value here would mean
  // that an edit had written into the representation all empty strings share.
  EXPECT_EQ(QMKString::GetEmptyRep()->header.length, 1u);
  EXPECT_EQ(byDefault.CStr()[0], u'\0');
  EXPECT_TRUE(byDefault.IsShared());

  // Changing an empty string never touches the shared one.
  String grown;
  grown += u"x";
  EXPECT_NE(grown.Rep(), byDefault.Rep());
  EXPECT_EQ(QMKString::GetEmptyRep()->header.length, 1u);
}

TEST(QMKString, CountedTextConstructor) {
  struct Case {
    const char16_t* text;
    unsigned n;
    std::u16string_view expected;
    unsigned capacity;
  };
  // The count is an upper bound, and an earlier terminator ends the text: "ab\0cd" with 5 gives
  // "ab". Capacity follows the units kept, not the count: "abc" with 10 gets the minimum of 8
  // rather than 11, while 12 kept units need 13.
  const Case kCases[] = {
      {u"abcdef", 3, u"abc", 8},
      {u"ab\0cd", 5, u"ab", 8},
      {u"abc", 10, u"abc", 8},
      {u"abcdefghijkl", 12, u"abcdefghijkl", 13},
  };
  for (const Case& c : kCases) {
    const String s(c.text, c.n);
    EXPECT_EQ(s.View(), c.expected);
    EXPECT_EQ(s.Capacity(), c.capacity);
  }
  EXPECT_EQ(String(u"abc", 0u).Rep(), QMKString::GetEmptyRep());
  try {
    String tooBig(u"abc", 0x80000000u);
    // Reached only when the constructor returns instead of throwing.
    FAIL() << "a count with the top bit set is refused";
  } catch (const xmsg& e) {
    EXPECT_STREQ(e.what(), "QMK::String size too big");
  }
}

TEST(QMKString, EightBitConstructors) {
  struct Case {
    const char* text;
    int codePage;
    std::u16string_view expected;
  };
  // Code pages 0 and 65001 both decode UTF-8, where C3 A9 together make U+00E9. The ANSI argument
  // maps single bytes: E9 gives the same letter and 80 gives the euro sign.
  const Case kCases[] = {
      {"caf\xE9 \x80", QMK::kAnsiCodePageArgument, u"caf\u00E9 \u20AC"},
      {"caf\xC3\xA9", 0, u"caf\u00E9"},
      {"caf\xC3\xA9", 65001, u"caf\u00E9"},
      {"x", 0, u"x"},
  };
  for (const Case& c : kCases) EXPECT_EQ(String(c.text, c.codePage).View(), c.expected) << c.text;
  EXPECT_EQ(String("", 1).Rep(), QMKString::GetEmptyRep());
  EXPECT_EQ(String(static_cast<const char*>(nullptr), 0).Rep(), QMKString::GetEmptyRep());
}

TEST(QMKString, AppendGrowsByHalfAgain) {
  String s(u"abcdefg");
  ASSERT_EQ(s.Capacity(), 8u);
  // The expected capacities fit the units needed plus half of them, rounded down: 8 units and a
  // terminator make 9, and 9 + 4 = 13. The last append needs 14, and 14 + 7 = 21.
  s += u'h';
  EXPECT_EQ(s.Capacity(), 13u);
  EXPECT_EQ(s.View(), u"abcdefgh");
  s += String(u"ijkl");  // text and terminator exactly fill 13 units
  EXPECT_EQ(s.Capacity(), 13u);
  s += u"m";
  EXPECT_EQ(s.Capacity(), 21u);
  EXPECT_EQ(s.View(), u"abcdefghijklm");
}

TEST(QMKString, AppendingItselfAppendsTheTextAsItWas) {
  String s(u"abcde");
  // Source and target are the same object, and 11 units do not fit in 8. The length to copy has to
  // be fixed before the text grows.
  s += s;
  EXPECT_EQ(s.View(), u"abcdeabcde");

  String t(u"xyz");
  const String shared(t);
  // Both strings share a representation, so t must move to a private one while the old text stays
  // readable as the source and for shared.
  t += shared;
  EXPECT_EQ(t.View(), u"xyzxyz");
  EXPECT_EQ(shared.View(), u"xyz");

  String u(u"1234567");  // full: the append reallocates under its own units
  u += u.CStr();
  EXPECT_EQ(u.View(), u"12345671234567");
}

TEST(QMKString, Replace) {
  struct Case {
    const char16_t* text;
    unsigned pos;
    unsigned count;
    const char16_t* with;
    std::u16string_view expected;
  };
  // Positions past the end act as the end, so position 9 in "abcd" appends. Counts are cut to what
  // is left: position 1 with count 100 keeps just "a".
  const Case kCases[] = {
      {u"abcd", 4, 0, u"xy", u"abcdxy"},
      {u"abcd", 4, 7, u"xy", u"abcdxy"},
      {u"abcd", 1, 100, u"", u"a"},
      {u"abcd", 1, 2, u"XYZ", u"aXYZd"},
      {u"abcd", 0, 0, u"-", u"-abcd"},
      {u"abcd", 3, 1, u"", u"abc"},
      {u"abcd", 2, 1, u"", u"abd"},
      {u"abcd", 9, 1, u"!", u"abcd!"},
      {u"", 0, 0, u"new", u"new"},
  };
  for (const Case& c : kCases) {
    String s(c.text);
    s.Replace(c.pos, c.count, String(c.with));
    EXPECT_EQ(s.View(), c.expected) << "pos " << c.pos << " count " << c.count;
  }

  String self(u"abc");
  // The inserted text is the text being edited: "a" + "abc" + "c". Moving the tail before the
  // source was secured would insert units that had already changed.
  self.Replace(1, 1, self);
  EXPECT_EQ(self.View(), u"aabcc");

  String exact(u"abcdefg");  // capacity 8, full: grows to exactly the needed length
  // Two new units, seven old ones and the terminator make 10; a replacement adds no reserve,
  // unlike an append.
  exact.Replace(0, 0, String(u"xy"));
  EXPECT_EQ(exact.Capacity(), 10u);
  EXPECT_EQ(exact.View(), u"xyabcdefg");
}

TEST(QMKString, SetCapacity) {
  String s(u"abcdefghij");
  const String original(s);
  // A request below 8 is raised to 8, which holds 7 units and the terminator, so the ten-unit text
  // is cut to "abcdefg". The representation is shared, so the cut happens in a private copy and
  // original keeps all ten.
  s.SetCapacity(3);
  EXPECT_EQ(s.Capacity(), 8u);
  EXPECT_EQ(s.View(), u"abcdefg");
  EXPECT_EQ(s.CStr()[7], u'\0');
  EXPECT_EQ(original.View(), u"abcdefghij");

  IQMKString* before = s.Rep();
  s.SetCapacity(8);  // unshared and already that size: kept
  EXPECT_EQ(s.Rep(), before);
  s.SetCapacity(40);
  EXPECT_EQ(s.Capacity(), 40u);
  EXPECT_EQ(s.View(), u"abcdefg");
}

TEST(QMKString, StringBuffer) {
  String s(u"old text");
  const String shared(s);
  {
    // Ten units are asked for and the terminator is added, hence 11. As s shares its text, the
    // buffer has to detach it before the caller writes.
    QMK::StringBuffer buffer(s, 10);
    EXPECT_EQ(buffer.Capacity(), 11u);
    // The count of 3 includes the terminator, from which the new length is found once the buffer
    // goes away.
    std::char_traits<char16_t>::copy(buffer, u"hi", 3);
  }
  EXPECT_EQ(s.View(), u"hi");
  EXPECT_EQ(shared.View(), u"old text");

  IQMKString* kept = s.Rep();
  {
    QMK::StringBuffer buffer(s, 4);  // unshared and large enough: written in place
    std::char_traits<char16_t>::copy(buffer, u"abc", 4);
  }
  EXPECT_EQ(s.Rep(), kept);
  EXPECT_EQ(s.View(), u"abc");

  {
    // A writer that fills every unit and leaves no terminator.
    QMK::StringBuffer buffer(s, 10);
    // With no terminator to find, the last unit is overwritten with one when the buffer is
    // destroyed, so the length is the capacity minus 1.
    std::fill_n(buffer.Data(), buffer.Capacity(), u'x');
  }
  EXPECT_EQ(s.Length(), s.Capacity() - 1);
  EXPECT_EQ(s.View(), std::u16string(s.Capacity() - 1, u'x'));
}

TEST(QMKString, BstrOutParam) {
  const size_t live = SysLiveStringCount();
  struct Case {
    BSTR (*make)();
    std::u16string_view expected;
  };
  // The BSTR "ab\0" reports a length of 3, yet the string ends at the first terminator and gets 2.
  // A null BSTR counts as empty text and replaces "before".
  const Case kCases[] = {
      {[] { return SysAllocString(u"hello"); }, u"hello"},
      {[] { return SysAllocStringLen(u"ab\0", 3); }, u"ab"},  // its own terminator
      {[] { return SysAllocStringLen(u"", 0); }, u""},
      {[]() -> BSTR { return nullptr; }, u""},
  };
  for (const Case& c : kCases) {
    String s(u"before");
    {
      QMK::BstrOutParam out(s);
      *static_cast<BSTR*>(out) = c.make();
    }
    EXPECT_EQ(s.View(), c.expected);
    EXPECT_EQ(s.CStr()[s.Length()], u'\0');
  }
  EXPECT_EQ(SysLiveStringCount(), live);

  // Round trip through the representation's own slot.
  const String source(u"round trip");
  String target;
  // The temporary lives until the end of this full expression, so target already has the text on
  // the next line.
  source.Rep()->GetBstr(QMK::BstrOutParam(target));
  EXPECT_EQ(target, source);
  EXPECT_EQ(SysLiveStringCount(), live);
}

TEST(QMKString, StringOutParam) {
  const String source(u"handed over");
  String target;
  {
    // The stored interface has to carry a reference, which target takes over without adding
    // another: source and target make the count 2.
    QMK::StringOutParam out(target);
    *static_cast<IQMKString**>(out) = source.AddRefRep();
  }
  EXPECT_EQ(target.Rep(), source.Rep());
  EXPECT_EQ(RefCount(source), 2);

  FakeForeignString foreign(u"foreign", "", 2);
  {
    // A foreign interface is not kept: its text is copied and its reference released, so refs
    // falls from 1 to 0. The representation shared with source is let go too.
    QMK::StringOutParam out(target);
    *static_cast<IQMKString**>(out) = &foreign;
  }
  EXPECT_EQ(target.View(), u"foreign");
  EXPECT_EQ(foreign.refs, 0u);
  EXPECT_EQ(RefCount(source), 1);

  { QMK::StringOutParam nothing(target); }
  // An out-parameter that nobody filled leaves the string empty instead of keeping "foreign".
  EXPECT_EQ(target.Rep(), QMKString::GetEmptyRep());
}

TEST(QMKString, CopyFromForeignInterfaces) {
  struct Case {
    FakeForeignString* foreign;
    std::u16string_view expected;
  };
  FakeForeignString wide(u"w\u00E9de", "", 2);
  FakeForeignString ansi(u"", "caf\xE9", 1);
  FakeForeignString empty(u"", "", 2);
  FakeForeignString oddSize(u"???", "", 4);
  const Case kCases[] = {
      {&wide, u"w\u00E9de"}, {&ansi, u"caf\u00E9"}, {&empty, u""}, {&oddSize, u""}};
  for (const Case& c : kCases) {
    // In contrast to the out-parameter, this constructor only borrows the interface, so the
    // caller's reference stays.
    String s(static_cast<IQMKString*>(c.foreign));
    EXPECT_EQ(s.View(), c.expected);
    EXPECT_EQ(c.foreign->refs, 1u) << "a copy takes no reference";
  }
}

TEST(QMKString, ForeignNativeRepresentationIsSharedAndDestroyedByItsMaker) {
  int deletions = 0;
  // On the heap because DeleteThis deletes the object itself.
  auto* rep = new FakeNativeRep(u"shared", &deletions);
  {
    String attached;
    attached.Attach(rep);  // takes over the one reference
    EXPECT_EQ(attached.Rep(), rep);
    EXPECT_EQ(rep->header.refs.load(), 1);
    EXPECT_EQ(attached.View(), u"shared");

    String copy(static_cast<IQMKString*>(rep));
    EXPECT_EQ(copy.Rep(), rep);
    EXPECT_EQ(rep->header.refs.load(), 2);

    VARIANT_BOOL equal = VARIANT_FALSE;
    // The comparison also has to work between a representation of this library and one with
    // another vtable.
    EXPECT_EQ(String(u"shared").Rep()->IsEqual(rep, &equal), S_OK);
    EXPECT_EQ(equal, VARIANT_TRUE);

    // copy gives up its reference with this change, so attached holds the last one when the scope
    // ends.
    copy += u"!";  // copy-on-write leaves the foreign text alone
    EXPECT_EQ(copy.View(), u"shared!");
    EXPECT_EQ(attached.View(), u"shared");
    EXPECT_EQ(deletions, 0);
  }
  // rep is dangling from here on; the outside counter is all that may be looked at.
  EXPECT_EQ(deletions, 1);
}

TEST(QMKString, InterfaceSlots) {
  const size_t live = SysLiveStringCount();
  String s(u"text");
  IQMKString* rep = s.Rep();

  // A successful query adds a reference, so each round has to release one or the representation
  // would outlive s.
  for (const IID& iid : {IUnknown::kIid, IAutoQMKString::kIid, IQMKString::kIid}) {
    void* out = nullptr;
    EXPECT_EQ(rep->QueryInterface(iid, &out), S_OK);
    EXPECT_EQ(out, rep);
    rep->Release();
  }
  // Starts non-null so that the clearing of the pointer on failure can be seen.
  void* none = rep;
  EXPECT_EQ(rep->QueryInterface(IClassFactory::kIid, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  int length = 0;
  int charSize = 0;
  EXPECT_EQ(rep->GetLengthAndCharSize(&length, &charSize), S_OK);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(charSize, 2);
  EXPECT_EQ(rep->GetKind(), kNativeStringKind);
  EXPECT_EQ(rep->Length(), 4);
  EXPECT_EQ(rep->Reserved17(), 0);
  EXPECT_EQ(rep->Chars(), s.CStr());

  char16_t units[5] = {};
  // The buffer size is in bytes: four units and the terminator need 10, so 9 is one short.
  EXPECT_EQ(rep->CopyChars(9, units), E_FAIL);
  EXPECT_EQ(rep->CopyChars(10, units), S_OK);
  EXPECT_EQ(std::u16string_view(units), u"text");

  VARIANT v{};
  // A different type is set first to show that the slot overwrites it. The BSTR it returns belongs
  // to the caller, hence the VariantClear.
  v.vt = VT_I4;
  EXPECT_EQ(rep->GetVariant(&v), S_OK);
  EXPECT_EQ(v.vt, VT_BSTR);
  EXPECT_EQ(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal)), u"text");
  VariantClear(&v);
  EXPECT_EQ(String().Rep()->GetVariant(&v), S_OK);
  EXPECT_EQ(v.bstrVal, nullptr);

  IQMKString* fresh = nullptr;
  // Asking for no units still gives a usable, empty representation. Its reference belongs to the
  // caller.
  EXPECT_EQ(rep->CreateNew(0, &fresh), S_OK);
  int capacity = 0;
  fresh->GetCapacity(&capacity);
  EXPECT_EQ(capacity, 7);
  EXPECT_EQ(fresh->Length(), 0);
  fresh->Release();
  // fresh still holds the address released above, and the failed call has to replace it with null.
  EXPECT_EQ(rep->CreateNew(0xFFFFFFFFu, &fresh), E_OUTOFMEMORY);
  EXPECT_EQ(fresh, nullptr);

  // Null out pointers are refused, never written through.
  const std::pair<const char*, std::function<HRESULT()>> kNullOuts[] = {
      {"QueryInterface", [&] { return rep->QueryInterface(IQMKString::kIid, nullptr); }},
      {"IsEmpty", [&] { return rep->IsEmpty(nullptr); }},
      {"GetLength", [&] { return rep->GetLength(nullptr); }},
      {"IsEqual", [&] { return rep->IsEqual(rep, nullptr); }},
      {"IsShared", [&] { return rep->IsShared(nullptr); }},
      {"GetLengthAndCharSize", [&] { return rep->GetLengthAndCharSize(nullptr, &charSize); }},
      {"GetCapacity", [&] { return rep->GetCapacity(nullptr); }},
      {"CreateNew", [&] { return rep->CreateNew(4, nullptr); }},
      {"GetVariant", [&] { return rep->GetVariant(nullptr); }},
  };
  for (const auto& [name, call] : kNullOuts) EXPECT_EQ(call(), E_POINTER) << name;
  // These two slots answer a null target with E_FAIL instead of E_POINTER, so they stay outside
  // the table.
  EXPECT_EQ(rep->GetBstr(nullptr), E_FAIL);
  EXPECT_EQ(rep->CopyChars(100, nullptr), E_FAIL);
  EXPECT_EQ(SysLiveStringCount(), live);
}

TEST(QMKString, SetFromBstrAndGetBstr) {
  const size_t live = SysLiveStringCount();
  String s(u"abcdefghij");  // capacity 11
  BSTR fits = SysAllocString(u"0123456789");
  BSTR tooLong = SysAllocString(u"0123456789A");
  // The slot writes in place and does not grow: 11 units and a terminator exceed the capacity of
  // 11, while the ten of fits fill it exactly.
  EXPECT_EQ(s.Rep()->SetFromBstr(tooLong), E_FAIL);
  EXPECT_EQ(s.Rep()->SetFromBstr(fits), S_OK);
  EXPECT_EQ(s.View(), u"0123456789");

  const String shared(s);
  // A null BSTR stands for empty text, but a shared representation refuses the change because
  // every holder would see it. The common empty one is refused below for the same reason.
  EXPECT_EQ(s.Rep()->SetFromBstr(nullptr), E_FAIL);
  EXPECT_EQ(shared.View(), u"0123456789");
  EXPECT_EQ(String().Rep()->SetFromBstr(nullptr), E_FAIL);

  String alone(u"alone");
  EXPECT_EQ(alone.Rep()->SetFromBstr(nullptr), S_OK);
  EXPECT_EQ(alone.Length(), 0u);
  EXPECT_EQ(alone.CStr()[0], u'\0');

  BSTR out = SysAllocString(u"stale");  // freed by the slot before it answers
  EXPECT_EQ(String().Rep()->GetBstr(&out), S_OK);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(shared.Rep()->GetBstr(&out), S_OK);
  EXPECT_EQ(std::u16string_view(out, SysStringLen(out)), u"0123456789");
  SysFreeString(out);
  SysFreeString(fits);
  SysFreeString(tooLong);
  EXPECT_EQ(SysLiveStringCount(), live);
}

TEST(QMKString, IsEqual) {
  const size_t live = SysLiveStringCount();
  struct Case {
    const char16_t* own;
    const char16_t* other;
    VARIANT_BOOL expected;
  };
  const Case kCases[] = {
      {u"same", u"same", VARIANT_TRUE}, {u"same", u"Same", VARIANT_FALSE},
      {u"same", u"sam", VARIANT_FALSE}, {u"sam", u"same", VARIANT_FALSE},
      {u"", u"", VARIANT_TRUE},         {u"", u"x", VARIANT_FALSE},
      {u"x", u"", VARIANT_FALSE},
  };
  for (const Case& c : kCases) {
    const String own(c.own);
    // 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so an answer that was never
    // written fails the check.
    VARIANT_BOOL equal = 1;
    EXPECT_EQ(own.Rep()->IsEqual(String(c.other).Rep(), &equal), S_OK);
    EXPECT_EQ(equal, c.expected) << "native " << int(c.own[0]) << " " << int(c.other[0]);

    FakeForeignString foreign(c.other, "", 2);
    equal = 1;
    // A foreign text is fetched with a single GetBstr, even when it is empty, and the comparison
    // has to free what it got.
    EXPECT_EQ(own.Rep()->IsEqual(&foreign, &equal), S_OK);
    EXPECT_EQ(equal, c.expected) << "foreign";
    EXPECT_EQ(foreign.bstrsGiven, 1);
  }
  // The foreign BSTRs were given back.
  EXPECT_EQ(SysLiveStringCount(), live);

  const String s(u"self");
  VARIANT_BOOL equal = VARIANT_FALSE;
  s.Rep()->IsEqual(s.Rep(), &equal);
  EXPECT_EQ(equal, VARIANT_TRUE);
}

TEST(QMKString, StreamExtract) {
  std::wistringstream in(L"  alpha beta");
  String s(u"previous");
  in >> s;
  EXPECT_EQ(s.View(), u"alpha");
  in >> s;
  EXPECT_EQ(s.View(), u"beta");
  EXPECT_TRUE(in.eof());
  in >> s;
  // With no word left the extraction fails, and the string is emptied instead of keeping "beta".
  EXPECT_TRUE(in.fail());
  EXPECT_TRUE(s.IsEmpty());

  const std::wstring word(100, L'w');
  std::wistringstream longIn(L"\t" + word + L"\nnext");
  longIn >> s;
  EXPECT_EQ(s.View(), std::u16string(100, u'w'));
  // Reading stops at the newline without running into the end of the input, so no state bit is
  // set.
  EXPECT_TRUE(longIn.good());

  // Where wchar_t has 32 bits, the one stream character in the middle has to become a surrogate
  // pair, which makes four units in all.
  std::wistringstream astral(L"a\U0001F600b");
  astral >> s;
  EXPECT_EQ(s.View(), u"a\U0001F600b");
}

TEST(QMKString, NarrowText) {
  String s(u"caf\u00E9");
  const String shared(s);
  EXPECT_STREQ(s.NarrowText(), "caf\xE9");
  EXPECT_NE(s.Rep(), shared.Rep()) << "the narrow copy belongs to a private representation";
  // The append has to discard the narrow text converted before, or the next call would still
  // answer without the "s".
  s += u"s";
  EXPECT_STREQ(s.NarrowText(), "caf\xE9s");
  String empty;
  EXPECT_STREQ(empty.NarrowText(), "");
}

TEST(QMKString, ReleaseRepAndDestroyInPlace) {
  const String keep(u"kept");
  alignas(String) unsigned char storage[sizeof(String)];
  auto* s = new (storage) String(keep);
  EXPECT_EQ(RefCount(keep), 2);
  // Gives up the reference and answers the address, but does not free the storage, which is a
  // local array here.
  EXPECT_EQ(s->DestroyInPlace(), s);
  EXPECT_EQ(RefCount(keep), 1);

  String again(keep);
  again.ReleaseRep();
  EXPECT_EQ(RefCount(keep), 1);
  again = keep;  // a released string may be assigned again
  EXPECT_EQ(again, u"kept");
}

TEST(QMKString, CopiesOnTwoThreads) {
  const String shared(u"shared between threads");
  auto churn = [&shared] {
    // Each round takes and drops references from both threads at once. A count that was not atomic
    // could lose an update and end above 1, or reach zero and free the text while it is in use.
    for (int i = 0; i < 20000; ++i) {
      String copy(shared);
      String other;
      other = copy;
    }
  };
  std::thread a(churn);
  std::thread b(churn);
  a.join();
  b.join();
  EXPECT_EQ(RefCount(shared), 1);
  EXPECT_EQ(shared.View(), u"shared between threads");
}

}  // namespace
