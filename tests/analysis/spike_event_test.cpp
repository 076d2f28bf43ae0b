/*
 * Fixes the byte layout of a stored spike and the id of its type. Written bytes are compared with
 * a table made by hand and then read back, so a change of order or size that reading and writing
 * share still shows. The type id is looked up through a registered fake framework, in a process of
 * its own.
 */
#include "analysis/detection/spike_event.h"

#include <gtest/gtest.h>

#include "framework/msg_id.h"
#include "tests/framework/fake_framework.h"

namespace {

using Neuvane::SpikeEvent;

TEST(SpikeEvent, GoldenBytes) {
  SpikeEvent e;
  e.tick = 0x01020304;
  e.tickFraction = 1.0f;   // 0x3F800000
  e.value = -2.0;          // 0xC000000000000000
  e.height = 0.5;          // 0x3FE0000000000000
  e.width = 1.0;           // 0x3FF0000000000000
  e.unit = -1;
  e.colour = 0x00808080;
  e.sourceChannelIndex = 7;
  const SpikeEvent::Bytes expected = {
      0x04, 0x03, 0x02, 0x01,                          // tick
      0x00, 0x00, 0x80, 0x3F,                          // tick fraction
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,  // value
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,  // height
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // width (seconds)
      0xFF, 0xFF, 0xFF, 0xFF,                          // unit -1
      0x80, 0x80, 0x80, 0x00,                          // colour
      0x07, 0x00, 0x00, 0x00,                          // source channel index
      0x00, 0x00, 0x00, 0x00,                          // padding, always zero
  };
  EXPECT_EQ(e.ToBytes(), expected);
  EXPECT_EQ(SpikeEvent::FromBytes(expected), e);
}

TEST(SpikeEvent, FromBytesIgnoresThePadding) {
  SpikeEvent e;
  e.tick = 42;
  SpikeEvent::Bytes bytes = e.ToBytes();
  // The fields take 4 + 4 + 3 * 8 + 3 * 4 = 44 bytes, so the padding is bytes 44 to 47.
  bytes[44] = bytes[45] = bytes[46] = bytes[47] = 0xEE;
  const SpikeEvent back = SpikeEvent::FromBytes(bytes);
  EXPECT_EQ(back, e);
  EXPECT_EQ(back.reserved, 0u);
}

TEST(SpikeEvent, DefaultIsUnassigned) {
  const SpikeEvent e;
  EXPECT_EQ(e.unit, Neuvane::kUnassignedUnit);
  EXPECT_EQ(e.colour, Neuvane::kUnassignedColour);
  EXPECT_EQ(e.tick, 0);
  EXPECT_EQ(e.value, 0.0);
}

TEST(SpikeEvent, TypeIdIsTheDrawClassNumberAskedOnce) {
  // The id is kept after the first request, so a process in which another test had already asked
  // could not show the one request counted below.
  framework_test::RunInFreshProcess([] {
    static framework_test::FakeFramework fake;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_ZEBFrameWork, static_cast<IZEBObjectFactory*>(&fake),
                                    CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    const uint32_t id = Neuvane::GetSpikeEventTypeId();
    EXPECT_NE(id, 0u);
    // The class number fills the upper 16 bits: 5 would give 0x00050000.
    EXPECT_EQ(id, uint32_t{ClassNumber<Neuvane::kSpikeEventDrawGuid>()} << 16);
    EXPECT_EQ(Neuvane::GetSpikeEventTypeId(), id);
    EXPECT_EQ(fake.ClassNumberRequests(Neuvane::kSpikeEventDrawGuid), 1);
  });
}

}  // namespace
