// The framework's messages, message creator, query-message factory and pull sources
// (host/framework/host_message.h, inside the library), as a module reaches them: through the
// object factory's class objects and the message interface.
#include <gtest/gtest.h>

#include <cstring>

#include "host/framework/zeb_registry.h"

// The COM entry point is declared here with C linkage, so that the name matches the exported
// function.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);

namespace {

// Gets a framework class object in two steps: the entry point gives the object factory, and the
// factory gives the object of that type id as interface I. Failures are recorded with EXPECT
// because the ASSERT macros cannot be used in a function that returns a value.
template <class I>
ComPtr<I> FrameworkObject(uint32_t typeId) {
  ComPtr<IZEBObjectFactory> factory;
  EXPECT_EQ(DllGetClassObject(CLSID_ZEBFrameWork, IZEBObjectFactory::kIid, factory.OutVoid()),
            S_OK);
  ComPtr<I> object;
  EXPECT_EQ(factory->GetClassObject(typeId, I::kIid, object.OutVoid()), S_OK);
  return object;
}

TEST(HostMessage, TheFrameworksOwnClassObjectsComeByTheirFixedTypeIds) {
  struct Case {
    uint32_t typeId;
    IID iid;
  };
  const Case kCases[] = {
      {FrameworkTypeId::kMessageCreator, IMessageCreator::kIid},
      {FrameworkTypeId::kQueryMessageFactory, IQueryMessageFactory::kIid},
      {FrameworkTypeId::kCommandFactory, ICommandFactory::kIid},
      {FrameworkTypeId::kClassMessageHandlerFactory, IClassMessageHandlerFactory::kIid},
  };
  ComPtr<IZEBObjectFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_ZEBFrameWork, IZEBObjectFactory::kIid, factory.OutVoid()),
            S_OK);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typeId);
    ComPtr<IZEBClassObject> object;
    // The object is asked for by the case's own interface id but held as IZEBClassObject, so each
    // of these interfaces must begin with that one's slots.
    ASSERT_EQ(factory->GetClassObject(c.typeId, c.iid, object.OutVoid()), S_OK);
    uint32_t typeId = 0;
    EXPECT_EQ(object->GetTypeId(&typeId), S_OK);
    EXPECT_EQ(typeId, c.typeId);
    // Pointing the variable at itself makes it non-null, so the null afterwards shows that a
    // refused request clears its result.
    void* wrong = &wrong;
    EXPECT_EQ(factory->GetClassObject(c.typeId, IMessageRouter::kIid, &wrong), E_NOINTERFACE);
    EXPECT_EQ(wrong, nullptr);
  }
}

TEST(HostMessage, TheCreatorMakesAMessageWithOneReferenceAndThePackedValue) {
  ComPtr<IMessageCreator> creator =
      FrameworkObject<IMessageCreator>(FrameworkTypeId::kMessageCreator);
  // The value part as a sender lays it out: 12 bytes at any address.
  uint8_t packed[13] = {};
  const uint32_t type = MsgValueType::kDouble;
  const double half = 0.5;
  // The type goes to bytes 1 to 4 and the double to bytes 5 to 12, both off their natural
  // alignment. They are copied with memcpy because a direct store to such an address is undefined.
  std::memcpy(packed + 1, &type, 4);
  std::memcpy(packed + 5, &half, 8);
  IMessage* raw = nullptr;
  // The target 0x100000007 needs more than 32 bits, so a creator that cut it to 32 would give back
  // 7.
  ASSERT_EQ(creator->CreateMessage(0x01300001, 0x28, 0x100000007ull, 0, packed + 1, &raw), S_OK);
  // CreateMessage hands over the one reference it made. Adopt takes it without adding another,
  // which the counts below depend on.
  ComPtr<IMessage> message = ComPtr<IMessage>::Adopt(raw);
  const std::optional<zeb::MessageInfo> info = zeb::ReadMessage(message.Get());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->id, 0x01300001u);
  EXPECT_EQ(info->flags, 0x28u);
  EXPECT_EQ(info->target, 0x100000007ull);
  EXPECT_EQ(info->value.valueType, MsgValueType::kDouble);
  double read = 0;
  std::memcpy(&read, info->value.value, 8);
  EXPECT_EQ(read, 0.5);
  // AddRef and Release answer the new count: 2 and then 1 means that the adopted reference was the
  // only one.
  EXPECT_EQ(raw->AddRef(), 2u);
  EXPECT_EQ(raw->Release(), 1u);

  // The sender is known only while it sends.
  int senderA = 0, senderB = 0;
  VARIANT_BOOL is = VARIANT_TRUE;
  EXPECT_EQ(message->IsSender(&senderA, &is), S_OK);
  EXPECT_EQ(is, VARIANT_FALSE);
  message->SetSender(&senderA);
  message->IsSender(&senderA, &is);
  EXPECT_EQ(is, VARIANT_TRUE);
  message->IsSender(&senderB, &is);
  EXPECT_EQ(is, VARIANT_FALSE);
  // Once the sender is cleared, a null sender still does not match, although both are null.
  message->SetSender(nullptr);
  message->IsSender(nullptr, &is);
  EXPECT_EQ(is, VARIANT_FALSE);

  // No value part: no value.
  ASSERT_EQ(creator->CreateMessage(5, 0, 0, 0, nullptr, message.Out()), S_OK);
  EXPECT_EQ(zeb::ReadMessage(message.Get())->value.valueType, MsgValueType::kNone);
  EXPECT_EQ(creator->CreateMessage(5, 0, 0, 0, nullptr, nullptr), E_POINTER);
}

// A query is a message with an id and no value. The source looks for a value under that id and
// answers with a new message that carries it.
TEST(HostMessage, AQueryIsAnsweredByTheSourceThatHasTheValue) {
  ComPtr<IQueryMessageFactory> queries =
      FrameworkObject<IQueryMessageFactory>(FrameworkTypeId::kQueryMessageFactory);
  ComPtr<IMessage> query;
  ASSERT_EQ(queries->CreateQueryMessage(0x800C0009, 0, query.Out()), S_OK);
  EXPECT_EQ(zeb::ReadMessage(query.Get())->value.valueType, MsgValueType::kNone);

  ComPtr<IMessageValueSource> source = zeb::CreateValueSource();
  ComPtr<IUnknown> answer;
  // Nothing is set for this id yet: the source answers S_FALSE and gives no object, which is not
  // an error.
  EXPECT_EQ(source->AnswerMessage(query.Get(), answer.Out()), S_FALSE);
  EXPECT_FALSE(answer);

  ASSERT_TRUE(zeb::SetSourceValue(source.Get(), 0x800C0009, zeb::MakeInt32Value(1)));
  EXPECT_EQ(source->AnswerMessage(query.Get(), answer.Out()), S_OK);
  ComPtr<IMessage> answered = answer.As<IMessage>();
  ASSERT_TRUE(answered);
  const zeb::MessageInfo info = *zeb::ReadMessage(answered.Get());
  EXPECT_EQ(info.id, 0x800C0009u);
  EXPECT_EQ(info.value.valueType, MsgValueType::kInt32);
  // The integer lies in the value bytes with its low byte first, so 1 shows in byte 0.
  EXPECT_EQ(info.value.value[0], 1);
  // Both calls count, the one without an answer too. The call with a null query comes after this
  // check.
  EXPECT_EQ(zeb::SourceQueryCount(source.Get()), 2u);
  EXPECT_EQ(source->AnswerMessage(nullptr, answer.Out()), E_POINTER);

  // A source the framework did not make is left alone.
  int notASource = 0;
  // The pointer leads to a plain int, so SetSourceValue has to recognise its sources by address: a
  // virtual call through this pointer would use the int as an object.
  EXPECT_FALSE(zeb::SetSourceValue(reinterpret_cast<IMessageValueSource*>(&notASource), 1,
                                   zeb::MakeIdValue(2)));
  EXPECT_FALSE(zeb::SetSourceValue(nullptr, 1, zeb::MakeIdValue(2)));
}

}  // namespace
