// The host's data pad over the loaded module (libneuvane.so): the 80 function classes the
// module registers first, function 79 to function 0, and the same ones again on a second
// registration; the host document answering a module document by its class's type id; the
// recording data as the cells' source (channel properties, selection type); and a recording
// document's pad: a cell per function, evaluated on demand and at every notice, let go of
// with the module documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"
#include "platform/com/library.h"
#include "sdk/data_pad.h"

namespace {

// The module's own ids, as the host knows them from the module's documentation.
constexpr GUID kSpikeDocGuid = MakeGuid("{780DCD04-4213-447A-B105-865C6F0A2418}");
constexpr IID kSpikeDocInterface = MakeGuid("{3D91EA9D-DC2F-4753-A2F6-BC3BD146A5FA}");

ComPtr<Kymora::RecordingDocument> NewRecording() {
  return Kymora::RecordingDocument::Make(std::move(
      Kymora::MakeSyntheticRecording({.seed = 3, .records = 1, .recordSeconds = 1.0}).recording));
}

class DataPadOverModule : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
    ASSERT_TRUE(path);
    std::string error;
    ASSERT_TRUE(loader.Load(*path, error)) << error;
  }
  void TearDown() override { loader.Shutdown(); }

  kymora::ModuleLoader loader;
};

TEST_F(DataPadOverModule, TheModuleRegistersItsEightyFunctionsFirstAndOnlyOnce) {
  const uint32_t family = zeb::ClassNumberOf(kDataPadMessageClass);
  ASSERT_NE(family, 0u);
  std::vector<zeb::ClassObjectInfo> module;
  for (const zeb::ClassObjectInfo& info : zeb::RegisteredClassObjects())
    if (info.name == u"Data Pad Name" || info.name == u"SpikeDet") module.push_back(info);
  ASSERT_EQ(module.size(), 81u);
  for (int32_t i = 0; i < 80; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(module[static_cast<size_t>(i)].typeId,
              family << 16 | static_cast<uint32_t>(2 * (79 - i)));
    EXPECT_EQ(module[static_cast<size_t>(i)].category, kDataPadFunctionCategory);
  }
  EXPECT_EQ(module[80].name, u"SpikeDet") << "after the functions";

  const std::vector<ComPtr<IZEBClassObject>> first =
      zeb::ClassObjectsOfCategory(kDataPadFunctionCategory);
  ASSERT_EQ(first.size(), 80u);
  using Register = HRESULT (*)(IUnknown*);
  const auto again = reinterpret_cast<Register>(
      GetProcAddress(GetModuleHandleW(u"libneuvane.so"), "DllRegisterClassObjects"));
  ASSERT_NE(again, nullptr);
  again(nullptr);
  const std::vector<ComPtr<IZEBClassObject>> both =
      zeb::ClassObjectsOfCategory(kDataPadFunctionCategory);
  ASSERT_EQ(both.size(), 160u);
  for (size_t i = 0; i < 80; ++i) EXPECT_EQ(both[80 + i].Get(), first[i].Get()) << i;
}

TEST_F(DataPadOverModule, ARecordingsPadHasACellPerFunction) {
  ComPtr<Kymora::RecordingDocument> recording = NewRecording();
  ASSERT_EQ(recording->AttachModuleDocuments(), 1u);
  // The host document answers its module document by the document class's type id.
  ComPtr<IUnknown> child;
  ASSERT_EQ(recording->GetHostService(uint32_t{zeb::ClassNumberOf(kSpikeDocGuid)} << 16, 0,
                                      child.Out()),
            S_OK);
  EXPECT_EQ(child.Get(), recording->ModuleDocuments().at(0));
  ComPtr<IUnknown> marker;
  EXPECT_EQ(child->QueryInterface(kSpikeDocInterface, marker.OutVoid()), S_OK);
  marker.Reset();
  ComPtr<IUnknown> none;
  EXPECT_EQ(recording->GetHostService(0x7FFF0000u, 0, none.Out()), E_INVALIDARG);
  EXPECT_EQ(none.Get(), nullptr);

  Kymora::DataPadService& pad = recording->DataPad();
  EXPECT_TRUE(pad.Cells().empty()) << "made on demand";
  const std::vector<Kymora::DataPadService::Cell>& cells = pad.Evaluate();
  ASSERT_EQ(cells.size(), 80u);
  using Kind = Kymora::DataPadService::CellValue::Kind;
  struct Row {
    int32_t number;
    const char16_t* name;
    const char16_t* shortName;
    const char16_t* units;
    Kind kind;
    const char16_t* text;
  } rows[] = {
      {0, u"Channel", u"Channel", u" ", Kind::kText, u"Electrode"},
      {1, u"Selected Unit", u"Selected Unit", u" ", Kind::kText, u"No Unit Selected"},
      // No view is open: the statistics answer nothing.
      {12, u"AH: Bin with Maximum", u"AH: Maximum at", u"", Kind::kNone, u""},
      {19, u"ISIH: Mean X", u"ISIH: Mean X", u" s", Kind::kNone, u""},
      {79, u"CCH: Bin with Minimum", u"CCH: Minimum at", u" s", Kind::kNone, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    const Kymora::DataPadService::Cell& cell = cells[static_cast<size_t>(row.number)];
    EXPECT_EQ(cell.number, row.number);
    EXPECT_EQ(cell.result, S_OK);
    EXPECT_EQ(cell.group, u"Neuvane");
    EXPECT_EQ(cell.name, row.name);
    EXPECT_EQ(cell.shortName, row.shortName);
    EXPECT_EQ(cell.units, row.units);
    EXPECT_EQ(cell.value.kind, row.kind);
    EXPECT_EQ(cell.value.text, row.text);
  }
  // A notice of the module's evaluates the cells again.
  const size_t notices = pad.Changes().size();
  EXPECT_EQ(pad.ValuesChanged(uint32_t{zeb::ClassNumberOf(kDataPadMessageClass)} << 16, 1), S_OK);
  EXPECT_EQ(pad.Changes().size(), notices + 1);
  EXPECT_EQ(pad.Cells().size(), 80u);
  // The module documents closed, the cells go with them, before the module can.
  recording->CloseModuleDocuments();
  EXPECT_TRUE(pad.Cells().empty());
}

TEST(DataPadSource, TheRecordingDataGivesChannelPropertiesAndItsSelectionType) {
  ComPtr<Kymora::RecordingDocument> recording = NewRecording();
  IRecordingData& data = recording->Object().Data();
  ComPtr<IUnknown> properties;
  ASSERT_EQ(data.GetChannelPropertyObject(kChannelObjectAsShown, 0, 0, properties.Out()), S_OK);
  ComPtr<IUnknown> again;
  for (const auto& [form, channel] : {std::pair{kChannelObjectAsShown, 2},
                                      std::pair{kChannelObjectAsShown, -1}, std::pair{0u, 0}}) {
    EXPECT_EQ(data.GetChannelPropertyObject(form, channel, 0, again.Out()), E_INVALIDARG);
    EXPECT_EQ(again.Get(), nullptr);
  }
  SelectionTypeRecord type{0, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_EQ(data.GetSelectionType(0, &type), S_OK);
  EXPECT_EQ(type.typeId, kRangeSelectionType);
  for (uint8_t byte : type.payload) EXPECT_EQ(byte, 0);
  recording->CloseModuleDocuments();
}

}  // namespace
