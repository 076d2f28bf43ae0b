// The host's binary stream (host/bin_stream.h): values little-endian, strings in the marked
// form both ways, and damaged input: a read past the end fails from then on with the caller's
// memory unchanged, a string whose check does not match is refused.
#include "host/bin_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/strings/host_string.h"

namespace {

using Kymora::HostBinStream;

TEST(HostBinStream, ValuesAndStringsGoBothWays) {
  ComPtr<HostBinStream> out = HostBinStream::Make();
  out->Write32(-2);
  out->WriteFloat(0.5f);
  out->Write16(0x1234);
  IQMKString* text = Kymora::MakeString(u"A\U0001F600");
  out->WriteString(text);
  text->Release();
  out->WriteString(nullptr);
  const std::vector<uint8_t> head(out->Bytes().begin(), out->Bytes().begin() + 22);
  EXPECT_EQ(head, (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x3F, 0x34, 0x12,
                                        0x01, 0x00, 0x00, 0x80,  // the UTF-16 marker
                                        0x04, 0x00, 0x00, 0x00,  // 3 units and the terminator
                                        0xFC, 0xFF, 0xFF, 0xFF}));

  ComPtr<HostBinStream> in = HostBinStream::Make(out->Bytes());
  int32_t number = 0;
  float value = 0.0f;
  uint16_t half = 0;
  EXPECT_EQ(in->Read32(&number), S_OK);
  EXPECT_EQ(in->ReadFloat(&value), S_OK);
  EXPECT_EQ(in->Read16(&half), S_OK);
  EXPECT_EQ(number, -2);
  EXPECT_EQ(value, 0.5f);
  EXPECT_EQ(half, 0x1234);
  IQMKString* back = nullptr;
  ASSERT_EQ(in->ReadString(&back), S_OK);
  EXPECT_EQ(Kymora::TakeText(back), u"A\U0001F600");
  ASSERT_EQ(in->ReadString(&back), S_OK);
  EXPECT_EQ(Kymora::TakeText(back), u"");
  EXPECT_EQ(in->GetStatus(), S_OK);
}

TEST(HostBinStream, DamagedInputFailsFromThenOn) {
  ComPtr<HostBinStream> in = HostBinStream::Make({0x01, 0x02, 0x03});
  int32_t number = 7;
  EXPECT_EQ(in->Read32(&number), E_FAIL);
  EXPECT_EQ(number, 7) << "unchanged";
  char byte = 'x';
  EXPECT_EQ(in->ReadByte(&byte), E_FAIL) << "the error stays";
  EXPECT_EQ(in->GetStatus(), E_FAIL);

  // A string whose check is not minus its length, and one longer than the bytes.
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{0x01, 0, 0, 0x80, 2, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0, 0},
        std::vector<uint8_t>{0x01, 0, 0, 0x80, 9, 0, 0, 0, 0xF7, 0xFF, 0xFF, 0xFF, 'a', 0}}) {
    ComPtr<HostBinStream> damaged = HostBinStream::Make(bytes);
    IQMKString* text = nullptr;
    EXPECT_EQ(damaged->ReadString(&text), E_FAIL);
    EXPECT_EQ(text, nullptr);
  }
}

}  // namespace
