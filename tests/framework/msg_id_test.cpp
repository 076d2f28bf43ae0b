/*
 * Checks that a message id carries a class number in its high 16 bits and an index in its low 16
 * bits, and that the number is requested on first use and then kept. Because ids are kept for the
 * life of the process, the tests that ask for class numbers each run in a fresh one. Two of them
 * register a fake factory before reading the first id; the last registers none and reaches the
 * real library.
 */
#include "framework/msg_id.h"

#include <gtest/gtest.h>

#include "tests/framework/fake_framework.h"

namespace {

using framework_test::FakeFramework;
using framework_test::RunInFreshProcess;

inline constexpr GUID kFamilyA = MakeGuid("{780DCD04-4213-447A-B105-865C6F0A2418}");
inline constexpr GUID kFamilyB = MakeGuid("{42BB2118-6568-4BAC-8017-BF224B8BE296}");
inline constexpr GUID kFamilyC = MakeGuid("{93390DF8-20C6-43EB-AC0A-9802770D7A78}");
inline constexpr GUID kFamilyD = MakeGuid("{B83AA034-D986-41CD-BD18-E49E47D8D2E4}");

// Nothing revokes this registration and the cookie is dropped, so it lasts until the process ends
// and the fake has to live as long; callers therefore make it static. A failed ASSERT here leaves
// only this helper, not the calling test.
void RegisterFake(FakeFramework& fake) {
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_ZEBFrameWork, static_cast<IZEBObjectFactory*>(&fake),
                                  CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
}

TEST(MsgId, FixedIdsAreTheFrameworksOwn) {
  struct Case {
    uint32_t id;
    uint32_t expected;
  };
  const Case kCases[] = {
      {FrameworkTypeId::kMessageCreator, 0x80000007},
      {FrameworkTypeId::kQueryMessageFactory, 0x8000000A},
      {FrameworkTypeId::kViewClassHelper, 0x8000000F},
      {FrameworkTypeId::kDocumentHelper, 0x80000011},
      {FrameworkTypeId::kDocumentClassHelper, 0x80000012},
      {FrameworkTypeId::kCommandFactory, 0x80000013},
      {FrameworkTypeId::kClassMessageHandlerFactory, 0x80000014},
      {FrameworkTypeId::kClipboardHelper, 0x8000001A},
      {FixedMessageId::kHostDocumentMessage, 0x80000000},
      {FixedMessageId::kOpenViewRequest, 0x80010000},
      {FixedMessageId::kViewCopyRequest, 0x80010008},
      {FixedMessageId::kViewPrintRequest, 0x8001000B},
      {FixedMessageId::kViewPrintPreviewRequest, 0x8001000C},
      {FixedMessageId::kViewPrintServiceRequest, 0x8001000D},
      {FixedMessageId::kDisplayGraticuleShown, 0x800C0009},
      {FixedMessageId::kDisplayGraticuleColour, 0x800C000A},
      {FixedMessageId::kDisplayValueB, 0x800C000B},
      {FixedMessageId::kDisplayCount, 0x800C000C},
      {FixedMessageId::kDisplayIndexColour, 0x800C000D},
      {FixedMessageId::kDisplayGraticuleDots, 0x800C000E},
      {FixedMessageId::kShowComment, 0x800C005A},
      {FixedMessageId::kPrintCommand, 0x80170000},
      {FixedMessageId::kSecondPrintCommand, 0x80170001},
      {FixedMessageId::kCopyCommand, 0x80170004},
      {FixedMessageId::kSpikeMarkerLink, 0x801D0001},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.id, c.expected);
    EXPECT_TRUE(IsFixedId(c.id)) << std::hex << c.id;
  }
  // The fixed ids above all have the top bit set; 0x7FFFFFFF is the largest value without it, and
  // 0x01000000 is what class number 0x0100 with index 0 gives.
  EXPECT_FALSE(IsFixedId(0x7FFFFFFF));
  EXPECT_FALSE(IsFixedId(0x01000000));
}

TEST(MsgId, AFamilyAsksForItsClassNumberOnceAndKeepsItsIds) {
  RunInFreshProcess([] {
    static FakeFramework fake;
    RegisterFake(fake);
    uint32_t cell = 0;
    uint32_t& same = MsgIdClass<kFamilyA, 0>::GetId(cell);
    EXPECT_EQ(&same, &cell);
    // Index 0 is the class number in the high half: a class's type id and the family's
    // first message id share it.
    EXPECT_EQ(cell, 0x01230000u);
    EXPECT_EQ((MsgIdClass<kFamilyA, 1>::Id()), 0x01230001u);
    EXPECT_EQ((MsgIdClass<kFamilyB, 1>::Id()), 0x01240001u);
    // The largest index still fits the low half: 0x0123 << 16 | 0xFFFF, with no carry into the
    // class number.
    EXPECT_EQ((MsgIdClass<kFamilyA, 0xFFFF>::Id()), 0x0123FFFFu);
    EXPECT_EQ(ClassNumber<kFamilyA>(), 0x0123);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ((MsgIdClass<kFamilyA, 0>::Id()), 0x01230000u);
      EXPECT_EQ((MsgIdClass<kFamilyB, 1>::Id()), 0x01240001u);
    }
    // Indexes 0, 1 and 0xFFFF of family A share one request, since the number is kept per family
    // and not per index.
    EXPECT_EQ(fake.ClassNumberRequests(kFamilyA), 1);
    EXPECT_EQ(fake.ClassNumberRequests(kFamilyB), 1);
  });
}

TEST(MsgId, AnIdIsZeroWhileTheServiceCannotGiveItAndIsNotKept) {
  RunInFreshProcess([] {
    static FakeFramework fake;
    RegisterFake(fake);

    // No message-id service at all.
    fake.Refuse(IMsgIdService::kIid, true);
    EXPECT_EQ((MsgIdClass<kFamilyC, 2>::Id()), 0u);
    EXPECT_EQ(ClassNumber<kFamilyC>(), 0);
    fake.Refuse(IMsgIdService::kIid, false);
    EXPECT_EQ((MsgIdClass<kFamilyC, 2>::Id()), 0x01230002u);
    // The two reads made while the interface was refused never reached the call that the fake
    // counts.
    EXPECT_EQ(fake.ClassNumberRequests(kFamilyC), 1);

    // The service is there but its class-number call fails.
    fake.failClassNumbers = true;
    EXPECT_EQ((MsgIdClass<kFamilyD, 0>::Id()), 0u);
    EXPECT_EQ(ClassNumber<kFamilyD>(), 0);
    fake.failClassNumbers = false;
    // Family C took 0x0123 and the two failed calls used up no number, so D gets 0x0124.
    EXPECT_EQ((MsgIdClass<kFamilyD, 0>::Id()), 0x01240000u);
    EXPECT_EQ((MsgIdClass<kFamilyD, 0>::Id()), 0x01240000u);
    // Two failed requests plus the first successful one; the second successful read used the kept
    // value.
    EXPECT_EQ(fake.ClassNumberRequests(kFamilyD), 3);
  });
}

TEST(MsgId, TheFrameworkLibraryGivesNumbersOutsideTheFixedFamilies) {
  RunInFreshProcess([] {
    const uint32_t a = MsgIdClass<kFamilyA, 0>::Id();
    const uint32_t b = MsgIdClass<kFamilyB, 1>::Id();
    ASSERT_NE(MsgIdService(), nullptr) << "the fallback should have loaded libZeb.so";
    for (uint32_t id : {a, b}) {
      EXPECT_GE(id >> 16, 0x0100u);
      EXPECT_FALSE(IsFixedId(id)) << std::hex << id;
    }
    EXPECT_NE(a >> 16, b >> 16);
    uint32_t number = 0;
    // Asking the service directly for the same GUID must repeat the number, or users of one family
    // would disagree on its ids.
    ASSERT_EQ(MsgIdService()->GetClassNumber(&kFamilyA, &number), S_OK);
    EXPECT_EQ(number, a >> 16);
  });
}

}  // namespace
