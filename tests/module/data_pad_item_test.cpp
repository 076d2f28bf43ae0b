// The data-pad function classes and their items as the host meets them, over the real host:
// the class objects' slots for all 80, the items' two faces with their range, point, source,
// evaluation, abort and value copies, the options dialog, the module's registration order,
// the host's data pad of a recording document, and cells that outlive their analysis document.
#include "module/data_pad_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <span>
#include <string>
#include <vector>

#include "module/data_pad_function_class.h"
#include "module/data_pad_texts.h"
#include "platform/win32/ui_script.h"
#include "tests/module/data_pad_fixture.h"
#include "views/psth.h"

namespace {

using data_pad_test::ClassOf;
using data_pad_test::Text;
using data_pad_test::Value;
namespace dp = Neuvane;

constexpr int32_t kAmplitudeMaximumAt = 12;  // "AH: Bin with Maximum"
const int32_t kPsthBinSize = dp::DataPadFunctionNumber(dp::kPsthGroup, dp::kBinSize);

// AbortingHost: the host document's side, which asks the item it serves to abort while the
// item looks up its document, as a host would whose user pressed Escape meanwhile.
class AbortingHost final : public platform::ComObject<AbortingHost, IHostDocument> {
 public:
  HRESULT GetDocumentSite(IUnknown** out) override { return real->GetDocumentSite(out); }
  HRESULT GetHostService(uint32_t typeId, uint32_t reserved, IUnknown** out) override {
    if (item) item->SetAbort(1);
    return real->GetHostService(typeId, reserved, out);
  }
  IHostDocument* real = nullptr;
  IQMKDataFunction* item = nullptr;
};

class DataPadItems : public data_pad_test::AnalysedRecording {
 protected:
  IUnknown* Host() const { return static_cast<IHostDocument*>(host.Get()); }

  // Make(): function n's item for the host document, with its data face and the host's
  // recording data as its source when source is set.
  struct Item {
    ComPtr<IDataPadFunction> function;
    ComPtr<IQMKDataFunction> data;
    dp::ChanValueFunc* object = nullptr;
  };
  Item Make(int32_t n, bool source = true, IUnknown* hostObject = nullptr) {
    Item item;
    EXPECT_EQ(ClassOf(n).CreateFunction2(hostObject ? hostObject : Host(), 3, 0, 0,
                                         item.function.Out()),
              S_OK);
    item.data = item.function.As<IQMKDataFunction>();
    item.object = dynamic_cast<dp::ChanValueFunc*>(item.function.Get());
    if (source) {
      EXPECT_EQ(item.data->SetSource(&host->Object().Data()), S_OK);
    }
    return item;
  }
  // PsthOpen(): the PSTH open, the first unit selected.
  void PsthOpen() {
    ASSERT_NE(Open<Neuvane::PSTHView>(), nullptr);
    doc->dataPadUnit = doc->spikeData->Units().front()->id;
  }
};

TEST_F(DataPadItems, ClassObjectsOfAllEighty) {
  const uint32_t classNumber = zeb::ClassNumberOf(kDataPadMessageClass);
  ASSERT_NE(classNumber, 0u);
  const GUID copy = kDataPadFunctionCategory;
  for (int32_t n = 0; n < dp::kDataPadFunctionCount; ++n) {
    SCOPED_TRACE("function " + std::to_string(n));
    dp::SpikeDataPadClass& c = ClassOf(n);
    IDataPadFunctionClass2* face = &c;
    for (const IID* iid : {&IUnknown::kIid, &IZEBClassObject::kIid, &IDataPadFunctionClass::kIid,
                           &IDataPadFunctionClass2::kIid}) {
      void* got = nullptr;
      ASSERT_EQ(face->QueryInterface(*iid, &got), S_OK);
      EXPECT_EQ(got, static_cast<void*>(face));
      face->Release();
    }
    void* none = &c;
    EXPECT_EQ(face->QueryInterface(IDataPadFunction::kIid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // Released to 0 (the framework's references too), it stays usable.
    const LONG held = c.RefCount();
    ASSERT_GT(held, 0) << "the framework holds it";
    for (LONG i = 0; i < held; ++i) face->Release();
    EXPECT_EQ(c.RefCount(), 0);
    uint32_t typeId = 0;
    ASSERT_EQ(face->GetTypeId(&typeId), S_OK);
    for (LONG i = 0; i < held; ++i) face->AddRef();
    EXPECT_EQ(typeId, classNumber << 16 | static_cast<uint32_t>(2 * n));
    const GUID* category = nullptr;
    ASSERT_EQ(face->GetCategory(&category), S_OK);
    EXPECT_EQ(*category, kDataPadFunctionCategory);
    EXPECT_EQ(face->IsCategory(category), S_OK);
    EXPECT_EQ(face->IsCategory(&copy), S_OK) << "an equal copy";
    EXPECT_EQ(face->IsCategory(&kDataPadMessageClass), S_FALSE);
    EXPECT_EQ(face->IsCategory(nullptr), S_FALSE);
    // The registered name is the placeholder; an old text in the place is freed.
    BSTR name = SysAllocString(u"old");
    ASSERT_EQ(face->GetName(&name), S_OK);
    EXPECT_EQ(std::u16string(name, SysStringLen(name)), u"Data Pad Name");
    SysFreeString(name);
    EXPECT_EQ(face->GetName(nullptr), S_OK);

    IQMKString* text = nullptr;
    ASSERT_EQ(face->GetGroupName(Host(), &text), S_OK);
    EXPECT_EQ(Text(text), u"Neuvane");
    int32_t value = 0;
    ASSERT_EQ(face->GetGroupNumber(Host(), &value), S_OK);
    EXPECT_EQ(value, 3000);
    ASSERT_EQ(face->GetNumber(nullptr, &value), S_OK);
    EXPECT_EQ(value, n);
    int64_t flags = 0;
    ASSERT_EQ(face->GetFlags(Host(), &flags), S_OK);
    EXPECT_EQ(flags, 1);
    ASSERT_EQ(face->GetReserved(0, 0, &flags), S_OK);
    EXPECT_EQ(flags, 0);
    // Names and descriptions of the function once its document is found.
    IQMKString* expected = nullptr;
    ASSERT_EQ(face->GetFunctionName(Host(), &text), S_OK);
    ASSERT_EQ(dp::DataPadName(n, &expected), S_OK);
    EXPECT_EQ(Text(text), Text(expected));
    ASSERT_EQ(face->GetDescription(Host(), &text), S_OK);
    ASSERT_EQ(dp::DataPadDescription(n, &expected), S_OK);
    EXPECT_EQ(Text(text), Text(expected));
  }
}

TEST_F(DataPadItems, ClassesWithoutAnAnalysisDocumentAndWithoutAHost) {
  // The recording's selection service is no host document: no analysis document is found.
  ComPtr<IUnknown> notAHost;
  ASSERT_EQ(host->GetService8(notAHost.Out()), S_OK);
  dp::SpikeDataPadClass& c = ClassOf(kAmplitudeMaximumAt);
  IQMKString* const untouched = reinterpret_cast<IQMKString*>(this);
  for (IUnknown* asking : {notAHost.Get(), static_cast<IUnknown*>(nullptr)}) {
    IQMKString* text = untouched;
    EXPECT_EQ(c.GetFunctionName(asking, &text), S_OK);
    EXPECT_EQ(text, untouched);
    EXPECT_EQ(c.GetDescription(asking, &text), S_OK);
    EXPECT_EQ(text, untouched);
  }
  IDataPadFunction* item = reinterpret_cast<IDataPadFunction*>(this);
  EXPECT_EQ(c.CreateFunction(nullptr, 0, 0, &item), E_FAIL);
  EXPECT_EQ(item, nullptr);
  // An item is made for a host without an analysis document; it computes and names nothing.
  ComPtr<IDataPadFunction> orphan;
  ASSERT_EQ(c.CreateFunction(notAHost.Get(), 0, 0, orphan.Out()), S_OK);
  ComPtr<IQMKDataFunction> data = orphan.As<IQMKDataFunction>();
  ASSERT_EQ(data->SetSource(&host->Object().Data()), S_OK);
  Value value;
  EXPECT_EQ(orphan->Evaluate(0, 0, &value.v), E_FAIL);
  EXPECT_EQ(value.v.vt, VT_EMPTY);
  IQMKString* text = nullptr;
  EXPECT_EQ(orphan->GetName(1, &text), E_FAIL);
  EXPECT_EQ(orphan->GetUnits(&text), E_FAIL);
}

TEST_F(DataPadItems, TwoFacesOfOneItem) {
  PsthOpen();
  Item item = Make(kAmplitudeMaximumAt);
  // One count for both faces, the same object behind them.
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(item.data->QueryInterface(IUnknown::kIid, unknown.OutVoid()), S_OK);
  EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(item.function.Get()));
  ComPtr<IDataPadFunction> back;
  ASSERT_EQ(item.data->QueryInterface(IDataPadFunction::kIid, back.OutVoid()), S_OK);
  EXPECT_EQ(back.Get(), item.function.Get());
  void* none = &back;
  EXPECT_EQ(item.function->QueryInterface(IDataPadFunctionClass::kIid, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  const ULONG count = item.data->AddRef();
  EXPECT_EQ(item.function->Release(), count - 1);

  // Names: the short name for every kind.
  for (int32_t kind : {0, 1, 2, 7}) {
    IQMKString* text = nullptr;
    ASSERT_EQ(item.function->GetName(kind, &text), S_OK);
    EXPECT_EQ(Text(text), u"AH: Maximum at");
    ASSERT_EQ(item.data->GetName(kind, &text), S_OK);
    EXPECT_EQ(Text(text), u"AH: Maximum at");
  }
  IQMKString* units = nullptr;
  ASSERT_EQ(item.data->GetUnits(&units), S_OK);
  EXPECT_EQ(Text(units), u"") << "the amplitude units, which nothing fills";
  // No channel property for flags 1.
  IUnknown* property = reinterpret_cast<IUnknown*>(this);
  EXPECT_EQ(item.function->GetChannelProperty(&property), S_FALSE);
  EXPECT_EQ(property, nullptr);
  // Ids: the class's type id, the data-pad message class's index 0.
  uint32_t typeId = 0;
  uint32_t classTypeId = 0;
  ASSERT_EQ(item.data->GetTypeId(&typeId), S_OK);
  ASSERT_EQ(ClassOf(kAmplitudeMaximumAt).GetTypeId(&classTypeId), S_OK);
  EXPECT_EQ(typeId, classTypeId);
  uint32_t update = 0;
  ASSERT_EQ(item.function->GetUpdateMessageId(&update), S_OK);
  EXPECT_EQ(update, zeb::ClassNumberOf(kDataPadMessageClass) << 16);
  ComPtr<IDataPadFunctionClass> itsClass;
  ASSERT_EQ(item.function->GetClass(itsClass.Out()), S_OK);
  EXPECT_EQ(itsClass.Get(), static_cast<IDataPadFunctionClass*>(&ClassOf(kAmplitudeMaximumAt)));
  EXPECT_EQ(item.data->Reserved17(), E_NOTIMPL);
  EXPECT_EQ(item.data->Reserved18(), E_NOTIMPL);
  // The source's selection type came with the source.
  EXPECT_EQ(item.object->SourceSelection().typeId, kRangeSelectionType);
}

TEST_F(DataPadItems, RangeAndPointReportChangesByTheirFirstTwoWords) {
  Item item = Make(kPsthBinSize);
  dp::ChanValueFunc& object = *item.object;
  Value value;
  ASSERT_EQ(item.function->Evaluate(0, 3, &value.v), S_OK);
  ASSERT_EQ(object.DirtyFlags(), 0);
  SelectionTypeRecord first{kRangeSelectionType, {1, 0, 0, 0, 7, 0, 0, 0}};
  SelectionTypeRecord third = first;
  third.payload[4] = 8;  // differs only in the third word
  SelectionTypeRecord second = first;
  second.payload[0] = 2;
  second.payload[4] = 9;
  const TickPosition a{10, 0};
  const TickPosition b{20, 1};
  struct Step {
    const char* name;
    const SelectionTypeRecord* record;
    TickPosition start, end;
    int32_t dirty;  // after the call, from 0
    uint8_t kept;   // the stored record's third word
  } steps[] = {
      {"a new range", &first, a, b, 2, 7},
      {"only the third word differs", &third, a, b, 0, 7},
      {"the second word differs: all of it stored", &second, a, b, 2, 9},
      {"the end differs", &second, a, a, 2, 9},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_EQ(item.function->Evaluate(0, 3, &value.v), S_OK);
    ASSERT_EQ(item.data->SetRange(step.record, step.start, step.end), S_OK);
    EXPECT_EQ(object.DirtyFlags(), step.dirty);
    EXPECT_EQ(object.RangeSelection().payload[4], step.kept);
    EXPECT_TRUE(object.RangeComplete());
  }
  EXPECT_EQ(item.data->SetRange(&first, a, {0, INT_MAX}), S_OK);
  EXPECT_FALSE(object.RangeComplete()) << "an end without a record";
  EXPECT_EQ(item.data->SetRange(nullptr, a, b), E_POINTER);

  ASSERT_EQ(item.function->Evaluate(0, 3, &value.v), S_OK);
  ASSERT_EQ(item.data->SetPoint(&first, a, 5), S_OK);
  EXPECT_EQ(object.DirtyFlags(), 1);
  EXPECT_TRUE(object.PointSet());
  ASSERT_EQ(item.function->Evaluate(0, 3, &value.v), S_OK);
  ASSERT_EQ(item.data->SetPoint(&third, a, 5), S_OK);
  EXPECT_EQ(object.DirtyFlags(), 0);
  ASSERT_EQ(item.data->SetPoint(&first, {0, INT_MAX}, 5), S_OK);
  EXPECT_FALSE(object.PointSet());

  // Channel sets: equal word by word, words past the stored ones being the fill word.
  QMK::BitsetPtr two;
  two.Set(2);
  QMK::BitsetPtr wide;
  wide.Set(2);
  wide.Set(100);
  wide.Set(100, false);  // more words, all of them clear
  QMK::BitsetPtr three;
  three.Set(3);
  const struct {
    const char* name;
    IQMKBitset* set;
    int32_t dirty;
  } sets[] = {
      {"channel 2", two.Get(), 2},
      {"the same channels in more words", wide.Get(), 0},
      {"another channel", three.Get(), 2},
      {"none: an empty set", nullptr, 2},
  };
  for (const auto& c : sets) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(item.function->Evaluate(0, 3, &value.v), S_OK);
    ASSERT_EQ(item.data->SetChannels(c.set), S_OK);
    EXPECT_EQ(object.DirtyFlags(), c.dirty);
  }
}

TEST_F(DataPadItems, EvaluationsSourcesAndValues) {
  PsthOpen();
  Item item = Make(kPsthBinSize, false);
  // Before a source: nothing computed, out untouched, the value cleared.
  Value out;
  out.v.vt = VT_I4;
  out.v.lVal = 5;
  EXPECT_EQ(item.function->Evaluate(0, 3, &out.v), E_FAIL);
  EXPECT_EQ(out.v.vt, VT_I4);
  ASSERT_EQ(item.data->SetSource(&host->Object().Data()), S_OK);
  EXPECT_EQ(item.object->DirtyFlags() & 8, 8);
  // The host's channel changes nothing but the item's note of it.
  for (int32_t channel : {3, 0, -1}) {
    ASSERT_EQ(item.function->Evaluate(1, channel, &out.v), S_OK);
    EXPECT_EQ(out.v.vt, VT_R8);
    EXPECT_EQ(out.v.dblVal, 0.1) << "the PSTH's bin width";
  }
  EXPECT_TRUE(item.object->ChannelChanged());
  ASSERT_EQ(item.function->Evaluate(0, -1, nullptr), S_OK);
  EXPECT_FALSE(item.object->ChannelChanged());
  // The value stays until it is cleared or reset.
  Value kept;
  EXPECT_EQ(item.function->GetValue(&kept.v), S_OK);
  EXPECT_EQ(kept.v.dblVal, 0.1);
  EXPECT_EQ(item.data->ClearValue(), S_OK);
  Value cleared;
  EXPECT_EQ(item.data->GetValue(&cleared.v), S_OK);
  EXPECT_EQ(cleared.v.vt, VT_EMPTY);
  ASSERT_EQ(item.function->Evaluate(0, 0, &out.v), S_OK);
  Value reset;
  reset.v.vt = VT_R8;
  EXPECT_EQ(item.data->ResetValue(0, 0, &reset.v), E_FAIL);
  EXPECT_EQ(reset.v.vt, VT_EMPTY);
  EXPECT_EQ(item.function->GetValue(&reset.v), E_FAIL) << "the last result";
  // The same source again changes nothing; none is the data's own selection type.
  ASSERT_EQ(item.function->Evaluate(0, 0, &out.v), S_OK);
  ASSERT_EQ(item.data->SetSource(&host->Object().Data()), S_OK);
  EXPECT_EQ(item.object->DirtyFlags(), 0);
  // A view closed: S_OK with nothing.
  zeb::CloseViews(document.Get());
  EXPECT_EQ(item.function->Evaluate(0, 0, &out.v), S_OK);
  EXPECT_EQ(out.v.vt, VT_EMPTY);
  // Detached: no source, no host; evaluations fail.
  EXPECT_EQ(item.function->Detach(), S_OK);
  out.v.vt = VT_I4;
  EXPECT_EQ(item.function->Evaluate(0, 0, &out.v), E_FAIL);
  EXPECT_EQ(out.v.vt, VT_I4);
  ASSERT_EQ(item.data->SetSource(&host->Object().Data()), S_OK);
  EXPECT_EQ(item.function->Evaluate(0, 0, &out.v), E_FAIL) << "the host went with the detach";
}

TEST_F(DataPadItems, AnAbortDuringTheComputationGivesEAbortWithTheValue) {
  PsthOpen();
  ComPtr<AbortingHost> aborting{new AbortingHost};
  aborting->real = static_cast<IHostDocument*>(host.Get());
  Item item = Make(kPsthBinSize, true, static_cast<IHostDocument*>(aborting.Get()));
  aborting->item = item.data.Get();
  Value out;
  EXPECT_EQ(item.function->Evaluate(0, 0, &out.v), E_ABORT);
  EXPECT_EQ(out.v.vt, VT_R8);
  EXPECT_EQ(out.v.dblVal, 0.1);
  Value again;
  EXPECT_EQ(item.function->GetValue(&again.v), E_ABORT);
  EXPECT_EQ(again.v.dblVal, 0.1);
  // The next evaluation starts without the request.
  aborting->item = nullptr;
  EXPECT_EQ(item.function->Evaluate(0, 0, &out.v), S_OK);
}

TEST_F(DataPadItems, AFailingCopyLeavesTheErrorInThePlaceAndAnswersIt) {
  PsthOpen();
  Item item = Make(kPsthBinSize);
  const auto broken = [] {
    VARIANT v;
    VariantInit(&v);
    v.vt = 0x7FF0;
    return v;
  };
  VARIANT out = broken();
  EXPECT_EQ(item.function->Evaluate(0, 0, &out), DISP_E_BADVARTYPE);
  EXPECT_EQ(out.vt, VT_ERROR);
  EXPECT_EQ(out.scode, DISP_E_BADVARTYPE);
  Value kept;
  EXPECT_EQ(item.function->GetValue(&kept.v), S_OK) << "the value was computed";
  out = broken();
  EXPECT_EQ(item.data->GetValue(&out), DISP_E_BADVARTYPE);
  EXPECT_EQ(out.vt, VT_ERROR);
  out = broken();
  EXPECT_EQ(item.data->ResetValue(0, 0, &out), DISP_E_BADVARTYPE);
  EXPECT_EQ(out.vt, VT_ERROR);
}

TEST_F(DataPadItems, OptionsDialogChangesNoValue) {
  PsthOpen();
  std::vector<int32_t> numbers;
  for (int32_t n = 0; n < dp::kDataPadFunctionCount; ++n) numbers.push_back(n);
  const auto values = [&] {
    std::vector<std::pair<VARTYPE, double>> all;
    for (int32_t n : numbers) {
      Value v;
      EXPECT_EQ(Pad(n, v), S_OK);
      all.emplace_back(v.v.vt, v.v.vt == VT_R8 ? v.v.dblVal : v.v.vt == VT_I4 ? v.v.lVal : 0.0);
    }
    return all;
  };
  const auto before = values();
  for (int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button);
    std::u16string title;
    int items = -1;
    platform::UiScript script;
    script.dialog = [&](const platform::DialogRequest& request) {
      title = request.title;
      items = static_cast<int>(SendDlgItemMessageW(request.dialog, 1014, CB_GETCOUNT, 0, 0));
      SendMessageW(request.dialog, WM_COMMAND, static_cast<WPARAM>(button), 0);
    };
    platform::ScopedUiScript scoped(script);
    int32_t untouched = 42;
    EXPECT_EQ(ClassOf(5).ShowOptions(0, Host(), 0, 0, 0, &untouched), S_OK);
    EXPECT_EQ(untouched, 42);
    EXPECT_EQ(title, u"Dialog");
    EXPECT_EQ(items, 0) << "no units of old settings";
    EXPECT_EQ(values(), before);
  }
  // Without a script the dialog answers Cancel; still S_OK.
  EXPECT_EQ(ClassOf(5).ShowOptions(0, nullptr, 0, 0, 0, nullptr), S_OK);
}

// ---- the host's data pad ----

TEST_F(DataPadItems, TheHostsPadHasACellPerFunctionEvaluatedAtEveryNotice) {
  PsthOpen();
  const std::vector<Kymora::DataPadService::Cell>& cells = host->DataPad().Evaluate();
  ASSERT_EQ(cells.size(), 80u);
  for (int32_t n = 0; n < 80; ++n) {
    SCOPED_TRACE(n);
    const Kymora::DataPadService::Cell& cell = cells[static_cast<size_t>(n)];
    EXPECT_EQ(cell.number, n);
    EXPECT_EQ(cell.result, S_OK);
    EXPECT_EQ(cell.group, u"Neuvane");
    IQMKString* text = nullptr;
    dp::DataPadName(n, &text);
    EXPECT_EQ(cell.name, Text(text));
    dp::DataPadShortName(n, &text);
    EXPECT_EQ(cell.shortName, Text(text));
    dp::DataPadUnits(*doc, n, &text);
    EXPECT_EQ(cell.units, Text(text));
  }
  using Kind = Kymora::DataPadService::CellValue::Kind;
  EXPECT_EQ(cells[0].value.text, u"Electrode");
  EXPECT_EQ(cells[static_cast<size_t>(kPsthBinSize)].value.kind, Kind::kReal);
  EXPECT_EQ(cells[2].value.kind, Kind::kNone) << "the Amplitude Histogram is closed";
  // A spike of the other unit selected: the document tells the pad, whose cells read it.
  const std::shared_ptr<Neuvane::SpikeUnit>& other = doc->spikeData->Units().back();
  ASSERT_NE(cells[1].value.text, std::u16string(other->name.View()));
  const std::span<const int32_t> units = doc->spikeData->UnitIds();
  const auto spike = std::find(units.begin(), units.end(), other->id);
  ASSERT_NE(spike, units.end());
  ASSERT_TRUE(doc->SetSelectedSpike(static_cast<uint32_t>(spike - units.begin()), false));
  EXPECT_EQ(cells[1].value.text, std::u16string(other->name.View()));
  // Closing the module documents lets go of the cells.
  host->CloseModuleDocuments();
  EXPECT_TRUE(host->DataPad().Cells().empty());
  doc = nullptr;
}

// A cell kept past its analysis document answers E_FAIL: it finds no document, and reads
// none that went (the sanitized build checks the memory).
TEST_F(DataPadItems, ACellOutlivingItsAnalysisDocumentFails) {
  PsthOpen();
  Item item = Make(kPsthBinSize);
  Value out;
  ASSERT_EQ(item.function->Evaluate(0, 0, &out.v), S_OK);
  zeb::CloseViews(document.Get());
  document.Reset();
  host->CloseModuleDocuments();
  doc = nullptr;
  EXPECT_EQ(item.function->Evaluate(0, 0, &out.v), E_FAIL);
  EXPECT_EQ(out.v.vt, VT_EMPTY);
  IQMKString* text = nullptr;
  EXPECT_EQ(item.function->GetName(1, &text), E_FAIL);
  EXPECT_EQ(item.function->GetUnits(&text), E_FAIL);
  IQMKString* untouched = reinterpret_cast<IQMKString*>(this);
  text = untouched;
  EXPECT_EQ(ClassOf(kPsthBinSize).GetFunctionName(Host(), &text), S_OK);
  EXPECT_EQ(text, untouched);
}

}  // namespace
