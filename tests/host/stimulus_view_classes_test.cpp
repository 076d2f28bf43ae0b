// The PSTH's and Cross-correlation's view classes as the host meets them in the loaded module
// (libneuvane.so): their names, type ids, category and module instance, the order they are
// registered in beside the Amplitude view's, a view object's title before it has a window and
// the count of open views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"
#include "platform/com/library.h"
#include "sdk/zeb_view.h"

namespace {

constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");

std::u16string Take(BSTR text) {
  std::u16string out = text ? std::u16string(text, SysStringLen(text)) : u"";
  SysFreeString(text);
  return out;
}

TEST(StimulusViewClasses, TheModuleRegistersBothWithTheirNamesIdsAndInstance) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;

  struct Row {
    GUID guid;
    std::u16string name;
  };
  const Row kRows[] = {
      {MakeGuid("{33359E77-CD85-4A1C-BADC-99C38801FBED}"), u"Cross-correlation Histogram View"},
      {MakeGuid("{42BB2118-6568-4BAC-8017-BF224B8BE296}"), u"Amplitude Histogram View"},
      {MakeGuid("{162C15D3-D0A3-4463-9019-8DFA02DB4092}"), u"Peristimulus Time Histogram View"},
  };
  std::vector<ComPtr<IDocViewClass>> classes;
  for (const ComPtr<IZEBClassObject>& object : zeb::ClassObjectsOfCategory(kViewCategory)) {
    BSTR name = nullptr;
    object->GetName(&name);
    const std::u16string text = Take(name);
    for (const Row& row : kRows)
      if (text == row.name) classes.push_back(object.As<IDocViewClass>());
  }
  ASSERT_EQ(classes.size(), std::size(kRows)) << "in the order of registration";
  {
    ComPtr<Kymora::RecordingDocument> host = Kymora::RecordingDocument::Make(std::move(
        Kymora::MakeSyntheticRecording({.records = 1, .recordSeconds = 0.5}).recording));
    ASSERT_EQ(host->AttachModuleDocuments(), 1u);
    ComPtr<IHostDocument> document;
    host->ModuleDocuments().at(0)->QueryInterface(IHostDocument::kIid, document.OutVoid());
    for (size_t i = 0; i < classes.size(); ++i) {
      const Row& row = kRows[i];
      IDocViewClass* viewClass = classes[i].Get();
      ASSERT_TRUE(viewClass);
      BSTR name = nullptr;
      ASSERT_EQ(viewClass->GetName(&name), S_OK);
      EXPECT_EQ(Take(name), row.name) << "the display name";
      name = nullptr;  // an in-out place: what it holds is freed first
      ASSERT_EQ(viewClass->GetClassName(&name), S_OK);
      EXPECT_EQ(Take(name), row.name);
      uint32_t typeId = 0;
      ASSERT_EQ(viewClass->GetTypeId(&typeId), S_OK);
      EXPECT_EQ(typeId, uint32_t{zeb::ClassNumberOf(row.guid)} << 16 | 1);
      EXPECT_EQ(viewClass->IsCategory(&kViewCategory), S_OK);
      HINSTANCE instance = nullptr;
      ASSERT_EQ(viewClass->GetModuleInstance(&instance), S_OK);
      EXPECT_EQ(instance, GetModuleHandleW(u"libneuvane.so"));

      // A view object without its window is titled with the static view name.
      uint32_t open = 9;
      ASSERT_EQ(viewClass->GetOpenViewCount(0, &open), S_OK);
      const uint32_t before = open;
      ComPtr<IDocView2> view;
      ASSERT_EQ(viewClass->CreateView(nullptr, document.Get(), view.Out()), S_OK);
      BSTR title = nullptr;
      ASSERT_EQ(view->GetTitle(&title), S_OK);
      EXPECT_EQ(Take(title), row.name);
      viewClass->GetOpenViewCount(0, &open);
      EXPECT_EQ(open, before + 1);
      view.Reset();
      viewClass->GetOpenViewCount(0, &open);
      EXPECT_EQ(open, before);
    }
    host->CloseModuleDocuments();
  }
  classes.clear();  // the module's objects: let go before the module goes
  loader.Shutdown();
}

}  // namespace
