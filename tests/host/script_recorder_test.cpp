// The host's script language (host/framework/script_recorder.h, inside the library), as a
// message class drives its writers when the host records a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "host/framework/zeb_registry.h"
#include "tests/host/fake_message_class.h"

// Declared by hand so that SetUp can ask for the framework's message factory by class id.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);

namespace {

// Attach takes over the reference a getter handed out, so callers of Take release nothing
// themselves. The builders are not wrapped this way and need their own Release.
QMK::String Take(IQMKString* rep) {
  QMK::String text;
  text.Attach(rep);
  return text;
}

// A message class whose text form uses every builder of the writer.
class ScriptedClass final : public host_test::FakeMessageClass {
 public:
  ScriptedClass() : FakeMessageClass(0x01600003, u"NV_Scripted") {}
  // Makes three writes in an order that matters to the script: the array and the title are defined
  // first, because the closing statement refers to both by name.
  HRESULT WriteText(uint32_t, IScriptTarget*, IMessageScriptWriter* writer,
                    uint32_t flags) override {
    IQMKString* object = nullptr;
    writer->GetObjectExpression(0, &object);
    const QMK::String objectText = Take(object);

    IArrayBuilder* array = nullptr;
    writer->CreateArrayBuilder(0, &array);
    array->SetName(QMK::String(u"points").Rep());
    array->AddElement(QMK::String(u"1").Rep());
    // The element carries its own leading space, yet the expected definition has just one space
    // after the comma.
    array->AddElement(QMK::String(u" 2").Rep());
    IQMKString* text = nullptr;
    array->GetDefinition(&text);
    writer->WriteText(Take(text).Rep(), flags);
    // Reusing the pointer loses nothing, since Take already took over the string it held before.
    // The reference is the array's name, points, not its contents.
    array->GetReference(&text);
    const QMK::String reference = Take(text);
    array->Release();

    IAssignmentBuilder* assignment = nullptr;
    writer->CreateAssignmentBuilder(0, &assignment);
    assignment->SetVariable(0, QMK::String(u"title").Rep());
    // The value goes in raw: for a kString the assignment builder adds the outer quotes and
    // doubles the inner ones.
    assignment->SetValue(0, QMK::String(u"say \"hi\"").Rep(), ParameterTypeCode::kString);
    assignment->GetText(0, &text);
    writer->WriteText(Take(text).Rep(), flags);
    assignment->Release();

    IStatementBuilder* statement = nullptr;
    writer->CreateStatementBuilder(0, &statement);
    statement->Begin(objectText.Rep(), QMK::String(u"NV_Scripted").Rep());
    statement->AddParameter(QMK::String(u"Points").Rep(), reference.Rep(),
                            ParameterTypeCode::kSafeArray);
    statement->AddParameter(QMK::String(u"Title").Rep(), QMK::String(u"title").Rep(),
                            ParameterTypeCode::kVariable);
    // Unlike the assignment's value, a statement's string parameter arrives already quoted and is
    // written as it stands.
    statement->AddParameter(QMK::String(u"Name").Rep(), QMK::String(u"\"done\"").Rep(),
                            ParameterTypeCode::kString);
    statement->AddParameter(QMK::String(u"On").Rep(), QMK::String(u"True").Rep(),
                            ParameterTypeCode::kBool);
    statement->GetText(&text);
    statement->Release();
    // Setting the low bit marks the last write, so the test can tell that each write keeps its own
    // flags: 4 for the earlier ones, 4 | 1 = 5 here.
    return writer->WriteText(Take(text).Rep(), flags | 1);
  }
  HRESULT WriteDefaultText(uint32_t, IMessageScriptWriter* writer, uint32_t flags) override {
    return writer->WriteText(QMK::String(u"' nothing\n").Rep(), flags);
  }
  HRESULT WriteDescription(uint32_t, IMessageDescriptionSink* sink, uint32_t flags) override {
    sink->WriteLine(QMK::String(u"Name:        NV_Scripted").Rep(), flags);
    return sink->WriteLine(QMK::String(u"Description: none").Rep(), flags);
  }
};

class ScriptRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts from an empty registry, so classes registered by other tests cannot affect the
    // lookups by name.
    zeb::DropRegistrations();
    ComPtr<IMessageFactory> messages;
    ASSERT_EQ(DllGetClassObject(CLSID_ZEBFrameWork, IMessageFactory::kIid, messages.OutVoid()),
              S_OK);
    ASSERT_EQ(messages->RegisterMessageClass(0, &scripted_), S_OK);
  }
  void TearDown() override {
    // Must come before the count: the registry holds references to scripted_, a plain member of
    // the fixture, and has to let go of them before the fixture is destroyed.
    zeb::DropRegistrations();
    EXPECT_EQ(scripted_.refs, 0u);
  }
  ScriptedClass scripted_;
};

TEST_F(ScriptRecorder, TheWritersProduceTheHostsScriptLanguage) {
  // The last argument is the object expression the class asks its writer for, and it becomes the
  // "View." in front of the statement.
  const zeb::RecordedScript script = zeb::RecordMessageText(u"NV_Scripted", nullptr, 4, u"View");
  EXPECT_EQ(script.result, S_OK);
  ASSERT_EQ(script.writes.size(), 3u);
  EXPECT_EQ(script.writes[0].text, u"points = Array(1, 2)\n");
  EXPECT_EQ(script.writes[1].text, u"title = \"say \"\"hi\"\"\"\n");
  EXPECT_EQ(script.writes[2].text,
            u"View.NV_Scripted Points:=points, Title:=title, Name:=\"done\", On:=True\n");
  EXPECT_EQ(script.writes[0].flags, 4u);
  EXPECT_EQ(script.writes[2].flags, 5u);
  EXPECT_EQ(script.Text(), script.writes[0].text + script.writes[1].text + script.writes[2].text);

  EXPECT_EQ(zeb::RecordDefaultMessageText(u"NV_Scripted", 0).Text(), u"' nothing\n");
  // Each WriteLine call becomes one entry, in call order and with no newline added.
  EXPECT_EQ(zeb::DescribeMessageClass(u"NV_Scripted", 0),
            (std::vector<std::u16string>{u"Name:        NV_Scripted", u"Description: none"}));
}

// An unregistered name is reported as E_INVALIDARG by recording and by creation, while the
// description, which has no result code, just comes back empty.
TEST_F(ScriptRecorder, AnUnknownClassRecordsNothing) {
  const zeb::RecordedScript script = zeb::RecordMessageText(u"NV_Nobody", nullptr, 0);
  EXPECT_EQ(script.result, E_INVALIDARG);
  EXPECT_TRUE(script.writes.empty());
  EXPECT_TRUE(zeb::DescribeMessageClass(u"NV_Nobody", 0).empty());
  ComPtr<IMessage> message;
  EXPECT_EQ(zeb::CreateMessageOfClass(u"NV_Nobody", nullptr, message), E_INVALIDARG);
}

TEST_F(ScriptRecorder, AViewTargetReportsItsViewType) {
  ComPtr<IScriptTarget> target = zeb::CreateViewTarget(0x01240001);
  uint32_t flags = 0;
  EXPECT_EQ(target->GetTargetFlags(&flags), S_OK);
  EXPECT_EQ(flags, kScriptTargetIsView);
  // The view flag and the IViewTypeInfo interface go together: a target that reports the flag also
  // answers for its type id, returned exactly as given.
  ComPtr<IViewTypeInfo> view = target.As<IViewTypeInfo>();
  ASSERT_TRUE(view);
  uint32_t typeId = 0;
  EXPECT_EQ(view->GetViewTypeId(&typeId), S_OK);
  EXPECT_EQ(typeId, 0x01240001u);
}

}  // namespace
