/*
 * Exercises message class objects, which tell the host a message's id, name, group and description
 * and create the message itself. Three of them with static lifetime are defined here and link
 * themselves into one list as they are constructed. The fixture puts a recording creator into the
 * shared fake framework, so a CreateMessage call passes its argument checks and target lookup and
 * ends in made_, where the test reads what was asked for.
 */
#include "framework/message_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/msg_id.h"
#include "tests/framework/fake_framework.h"
#include "tests/framework/fake_messages.h"
#include "tests/support/fake_unknown.h"

namespace {

using framework_test::FakeMessage;

inline constexpr GUID kMessageFamily = MakeGuid("{6A1D2C40-0E5B-4F9A-9C3D-2B7E8F104A31}");
using ClearId = MsgIdClass<kMessageFamily, 0>;
using AnalyzeId = MsgIdClass<kMessageFamily, 1>;
using FixedTextId = MsgIdClass<kMessageFamily, 2>;

// Built in this order, each linked at the list head.
QMK::MsgIdMessageClassObject<ClearId> clearClass(u"NV_ClearAnalysis", u"Neuvane",
                                                 u"Clears analysis of channel or selection", 0,
                                                 u"");
QMK::MsgIdMessageClassObject<AnalyzeId> analyzeClass(u"NV_Analyze", u"Neuvane",
                                                     u"Analyze channel or selection", 0x11, u"");
QMK::MsgIdMessageClassObject<FixedTextId> fixedClass(u"NV_Fixed", u"", u"", 0, u"Fixed text\n");

class MessageClass : public ::testing::Test {
 protected:
  // Installs a creator that records the request first and only then fails, answers without a
  // message or makes one, so made_ holds failed requests too.
  void SetUp() override {
    fake_ = &framework_test::SharedFramework();
    fake_->classObjects.createMessage = [this](uint32_t id, uint32_t flags, uint64_t target,
                                               const MsgValue* value, IMessage** out) {
      made_.push_back({id, flags, target, value ? value->valueType : 99u});
      if (FAILED(creatorAnswer_)) return creatorAnswer_;
      // Success with no message made is the case that CreateMessage has to turn into E_FAIL.
      if (creatorMakesNone_) return S_OK;
      *out = FakeMessage::Make(id, flags, target, value);
      return S_OK;
    };
  }
  void TearDown() override { EXPECT_EQ(FakeMessage::Live(), 0); }

  struct Made {
    uint32_t id, flags;
    uint64_t target;
    uint32_t valueType;
  };
  framework_test::FakeFramework* fake_ = nullptr;
  std::vector<Made> made_;
  HRESULT creatorAnswer_ = S_OK;
  bool creatorMakesNone_ = false;
};

TEST_F(MessageClass, EachClassNamesItsMessage) {
  uint32_t id = 0;
  EXPECT_EQ(analyzeClass.GetId(0, &id), S_OK);
  // The index sits in the low 16 bits below the class number: with a class number of 0x0123, index
  // 1 would give 0x01230001.
  EXPECT_EQ(id, uint32_t{ClassNumber<kMessageFamily>()} << 16 | 1);
  EXPECT_EQ(clearClass.GetId(0, &id), S_OK);
  EXPECT_EQ(id, uint32_t{ClassNumber<kMessageFamily>()} << 16);

  const size_t liveStrings = SysLiveStringCount();
  // The same cell goes through the getters without being freed in between, so each has to free the
  // string it finds before it stores its own.
  BSTR cell = SysAllocString(u"old");
  EXPECT_EQ(analyzeClass.GetName(0, &cell), S_OK);
  EXPECT_EQ(std::u16string(cell), u"NV_Analyze");
  EXPECT_EQ(analyzeClass.GetGroup(0, &cell), S_OK);
  EXPECT_EQ(std::u16string(cell), u"Neuvane");
  // An empty group leaves the cell null; the BSTR in it is freed.
  EXPECT_EQ(fixedClass.GetGroup(0, &cell), S_OK);
  EXPECT_EQ(cell, nullptr);
  // The count was taken before the cell was filled. With the cell null again, an equal count means
  // that none of the replaced strings leaked.
  EXPECT_EQ(SysLiveStringCount(), liveStrings);
  EXPECT_EQ(analyzeClass.GetName(0, nullptr), S_OK);

  QMK::String description;
  EXPECT_EQ(clearClass.GetDescription(0, QMK::StringOutParam(description)), S_OK);
  EXPECT_EQ(description, u"Clears analysis of channel or selection");

  VARIANT_BOOL yes = 0, no = 1;
  EXPECT_EQ(analyzeClass.QueryOption7(0, &yes), S_OK);
  EXPECT_EQ(analyzeClass.QueryOption8(0, &no), S_OK);
  EXPECT_EQ(yes, VARIANT_TRUE);
  EXPECT_EQ(no, VARIANT_FALSE);
}

// The reference count must not decide the end of an object with static lifetime: the host may give
// back its references and the object still has to answer.
TEST_F(MessageClass, TheStaticObjectsOutliveTheHostsReferences) {
  IMsgIdMessageClassObject* messageClass = nullptr;
  ASSERT_EQ(analyzeClass.QueryInterface(IUnknown::kIid, reinterpret_cast<void**>(&messageClass)),
            S_OK);
  EXPECT_EQ(messageClass, static_cast<IMsgIdMessageClassObject*>(&analyzeClass));
  // Read after QueryInterface, so the count includes the reference which that call handed out. Two
  // AddRef and three Release come to before + 2 - 3, which gives that one back.
  const LONG before = analyzeClass.RefCount();
  for (int i = 0; i < 2; ++i) messageClass->AddRef();
  for (int i = 0; i < 3; ++i) messageClass->Release();
  EXPECT_EQ(analyzeClass.RefCount(), before - 1);
  uint32_t id = 0;
  EXPECT_EQ(messageClass->GetId(0, &id), S_OK);
  void* none = &none;
  EXPECT_EQ(analyzeClass.QueryInterface(IMessage::kIid, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

// Static objects in one source file are constructed in the order of their definitions. Since each
// goes to the head of the list, the last one defined comes first, and registration keeps the
// list's order.
TEST_F(MessageClass, TheListHoldsTheNewestFirstAndIsHandedToTheMessageFactory) {
  std::vector<QMK::LinkedClassObject*> nodes;
  for (QMK::LinkedClassObject* node = QMK::MessageClassListHead(); node; node = node->next)
    nodes.push_back(node);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0]->GetClassObject(), &fixedClass);
  EXPECT_EQ(nodes[1]->GetClassObject(), &analyzeClass);
  EXPECT_EQ(nodes[2]->GetClassObject(), &clearClass);

  EXPECT_TRUE(RegisterMessageClassObjects());
  EXPECT_EQ(fake_->registeredMessageClasses,
            (std::vector<IMsgIdMessageClassObject*>{&fixedClass, &analyzeClass, &clearClass}));
}

// An argument arrives as a script call delivers it, in a DISPPARAMS. It is turned into text, the
// text is looked up among the known names, and the id found becomes part of the message's target.
TEST_F(MessageClass, CreateMessageTakesAtMostOneArgumentNamingTheTarget) {
  // The second name consists of digits: the integer 42 becomes the text 42 and so finds
  // 0x01770042.
  fake_->idNames[0x01770001] = u"Discriminator";
  fake_->idNames[0x01770042] = u"42";
  auto text = [](const char16_t* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value);
    return v;
  };
  auto integer = [](int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
  };
  struct Case {
    const char* name;
    std::vector<VARIANT> args;
    UINT named;
    HRESULT answer;
    bool made;
    // Bit 32 is set once an argument was given, and the low 32 bits hold the id found.
    // Discriminator gives 0x101770001, an unknown name 0x100000000, and no argument 0.
    uint64_t target;
  };
  VARIANT unknown;
  VariantInit(&unknown);
  unknown.vt = VT_UNKNOWN;
  unknown.punkVal = nullptr;
  std::vector<Case> cases = {
      {"no argument", {}, 0, S_OK, true, 0},
      {"a view type's name", {text(u"Discriminator")}, 0, S_OK, true, 0x100000000ull | 0x01770001},
      {"a name nobody knows", {text(u"Nowhere")}, 0, S_OK, true, 0x100000000ull},
      {"a number, as its text", {integer(42)}, 0, S_OK, true, 0x100000000ull | 0x01770042},
      {"two arguments", {text(u"a"), text(u"b")}, 0, DISP_E_BADPARAMCOUNT, false, 0},
      {"a named argument", {text(u"a")}, 1, DISP_E_BADPARAMCOUNT, false, 0},
      {"an argument that is no text", {unknown}, 0, DISP_E_TYPEMISMATCH, false, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    made_.clear();
    DISPID named = 0;
    DISPPARAMS args{c.args.empty() ? nullptr : c.args.data(), c.named ? &named : nullptr,
                    static_cast<UINT>(c.args.size()), c.named};
    // This address is never followed; it shows whether a refused call sets the out pointer to
    // null.
    IMessage* message = reinterpret_cast<IMessage*>(0x1);
    const HRESULT hr = analyzeClass.CreateMessage(0, &args, &message);
    if (c.answer == DISP_E_TYPEMISMATCH) {
      EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    } else {
      EXPECT_EQ(hr, c.answer);
    }
    if (c.made) {
      ASSERT_EQ(made_.size(), 1u);
      EXPECT_EQ(made_[0].id, AnalyzeId::Id());
      EXPECT_EQ(made_[0].flags, 0x11u);
      EXPECT_EQ(made_[0].target, c.target);
      EXPECT_EQ(made_[0].valueType, MsgValueType::kNone);
      ASSERT_NE(message, nullptr);
      // Exactly the creator's one reference is handed over.
      EXPECT_EQ(message->Release(), 0u);
    } else {
      EXPECT_TRUE(made_.empty());
      EXPECT_EQ(message, nullptr);
    }
    // The caller owns the arguments, so the strings allocated by text are freed here, after the
    // call.
    for (VARIANT& v : c.args) VariantClear(&v);
  }
  IMessage* message = nullptr;
  // A null argument block counts as a wrong number of arguments. The second call has a null out
  // pointer as well, and that is what gets reported.
  EXPECT_EQ(analyzeClass.CreateMessage(0, nullptr, &message), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(analyzeClass.CreateMessage(0, nullptr, nullptr), E_POINTER);
}

// The creator's failure code passes through unchanged, and success without a message becomes
// E_FAIL, so a caller who sees S_OK has a message. In both failures the out pointer is cleared.
TEST_F(MessageClass, CreateMessageReportsTheCreatorsFailure) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  IMessage* message = reinterpret_cast<IMessage*>(0x1);
  creatorAnswer_ = E_OUTOFMEMORY;
  EXPECT_EQ(clearClass.CreateMessage(0, &none, &message), E_OUTOFMEMORY);
  EXPECT_EQ(message, nullptr);
  creatorAnswer_ = S_OK;
  creatorMakesNone_ = true;
  EXPECT_EQ(clearClass.CreateMessage(0, &none, &message), E_FAIL);
  EXPECT_EQ(message, nullptr);
}

// A writer that records the texts and answers a fixed object expression.
class TextWriter final : public test_support::FakeUnknown<IMessageScriptWriter> {
 public:
  HRESULT WriteText(IQMKString* text, uint32_t flags) override {
    texts.emplace_back(QMK::String(text).View());
    this->flags.push_back(flags);
    return S_OK;
  }
  HRESULT CreateStatementBuilder(uint32_t, IStatementBuilder** out) override {
    ++statements;
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT CreateArrayBuilder(uint32_t, IArrayBuilder** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT CreateAssignmentBuilder(uint32_t, IAssignmentBuilder** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetObjectExpression(uint32_t, IQMKString** out) override {
    *out = QMK::String(u"Doc").AddRefRep();
    return S_OK;
  }
  std::vector<std::u16string> texts;
  std::vector<uint32_t> flags;
  int statements = 0;
};

// A fixed text goes to the writer as it is, with the caller's flags, and no statement builder is
// requested.
TEST_F(MessageClass, AFixedTextIsTheWholeDefaultText) {
  TextWriter writer;
  EXPECT_EQ(fixedClass.WriteDefaultText(0, &writer, 9), S_OK);
  EXPECT_EQ(writer.texts, std::vector<std::u16string>{u"Fixed text\n"});
  EXPECT_EQ(writer.flags, std::vector<uint32_t>{9});
  EXPECT_EQ(writer.statements, 0);

  // Without one, the default text is the text form for no target.
  TextWriter other;
  analyzeClass.WriteDefaultText(0, &other, 0);
  EXPECT_EQ(other.statements, 1);
  EXPECT_EQ(analyzeClass.WriteText(0, nullptr, nullptr, 0), E_FAIL);
  EXPECT_EQ(fixedClass.WriteDefaultText(0, nullptr, 0), E_FAIL);
}

}  // namespace
