// The PSTH and Cross-correlation views as the host opens them over the synthetic recording
// (three one-second records, units on channel 1, stimulus pulses on channel 2): the view
// classes registered as the module registers them, a "Stimulus" event channel detected on
// channel 2, units drawn as in the amplitude view's tests, and what the views send.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/msg_id.h"
#include "framework/view_base.h"
#include "host/framework/host_documents.h"
#include "host/framework/host_settings.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/library.h"
#include "platform/win32/message_box.h"
#include "platform/win32/ui_script.h"
#include "resources/module_dialogs.h"
#include "resources/view_resources.h"
#include "tests/analysis/spike_doc_test_support.h"
#include "tests/views/opened_view.h"
#include "views/analysis_view.h"

namespace neuvane_test {

inline HMODULE ViewsProgramModule() {
  return platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&ViewsProgramModule));
}

// RegisterStimulusViewClasses(): the PSTH and Cross-correlation view classes, once for the
// process, with the module's dialogs, menus and bitmaps under this program's handle.
inline void RegisterStimulusViewClasses() {
  using PsthClass = ZEBOwlDocViewClass<ZEBOwlDocView<Neuvane::PSTHView>>;
  using CrossClass = ZEBOwlDocViewClass<ZEBOwlDocView<Neuvane::CrossCorrelationView>>;
  static constexpr GUID kCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");
  struct Classes {
    PsthClass* psth;
    CrossClass* cross;
  };
  // Kept reachable for the process, as the module keeps its classes.
  static const Classes classes = [] {
    RegisterModuleDialogs(ViewsProgramModule());
    RegisterViewResources(ViewsProgramModule());
    static TModule module(nullptr, ViewsProgramModule(), false);
    Classes made{new PsthClass(&module, &kCategory, 1, nullptr),
                 new CrossClass(&module, &kCategory, 1, nullptr)};
    made.psth->AddRef();
    made.cross->AddRef();
    ComPtr<IZEBObjectFactory> factory;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    factory->RegisterClassObject(static_cast<IDocViewClass*>(made.psth));
    factory->RegisterClassObject(static_cast<IDocViewClass*>(made.cross));
    return made;
  }();
  (void)classes;
}

// The detector of the synthetic recording's 5 V stimulus pulses on channel 2.
inline constexpr char kStimulusName[] = "Stimulus";
inline constexpr char kStimulusExpression[] =
    "SpikeDet(ch2, 2.5, 0, 0.001, 1, 0, 0, -1, -1, -1, -1)";

template <class View>
class StimulusViewOverHost : public SyntheticAnalysis {
 protected:
  void SetUp() override {
    SyntheticAnalysis::SetUp();
    RegisterStimulusViewClasses();
    zeb::ForgetKeptSettings();
    zeb::ClearRoutedMessages();
    platform::ClearMessageBoxRecords();
    host->Engine().AddCalculation(kStimulusName, kStimulusExpression);
    ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
    ASSERT_GT(doc->spikeData->SpikeCount(), 10u);
  }
  void TearDown() override {
    view = nullptr;
    zeb::ForgetKeptSettings();
    SyntheticAnalysis::TearDown();
  }

  // Units of the synthetic recording's three spike heights, as a person draws them.
  void AddUnits(int count) {
    const std::vector<double> heights[] = {
        {0.75, 0.75, 2.0, 2.0}, {0.5, 0.5, 0.75, 0.75}, {0.3, 0.3, 0.5, 0.5}};
    for (int i = 0; i < count; ++i) doc->AddContourUnit({0, 10, 10, 0}, heights[i]);
  }

  static uint32_t ViewTypeId() { return MsgIdClass<View::kViewGuid, 1>::Id(); }

  void Open(int width = 602, int height = 400) {
    view = OpenViewOf<View>(width, height);
    ASSERT_NE(view, nullptr);
  }
  // OpenViewOf(): a view of class V opened through the host, its client area width x height;
  // null when the host opened none.
  template <class V>
  V* OpenViewOf(int width = 602, int height = 400) {
    V* opened = OpenedView<V>(document.Get());
    if (!opened) return nullptr;
    RECT window{}, client{};
    GetWindowRect(opened->GetHandle(), &window);
    GetClientRect(opened->GetHandle(), &client);
    opened->MoveWindow(0, 0, width + (window.right - window.left) - client.right,
                       height + (window.bottom - window.top) - client.bottom, true);
    return opened;
  }
  void Reopen() {
    zeb::CloseViews(document.Get());
    Open();
  }
  void Command(int id) { SendMessageW(view->GetHandle(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
  // What the view's enabler answers for a tool-bar command.
  std::pair<bool, std::u16string> Enabling(int id) {
    TCommandEnabler enabler(static_cast<uint>(id), view->ToolBar()->GetHandle());
    view->EvCommandEnable(enabler);
    return {enabler.GetEnabled(), enabler.GetText()};
  }
  // Runs command id (of the view, or of another one) with person working the dialog it opens.
  void CommandWithDialog(int id, std::function<void(HWND)> person, TWindow* target = nullptr) {
    platform::UiScript script;
    script.dialog = [&](const platform::DialogRequest& request) { person(request.dialog); };
    platform::ScopedUiScript scoped(script);
    SendMessageW((target ? target : view)->GetHandle(), WM_COMMAND, static_cast<WPARAM>(id), 0);
  }

  // The settings of the view's message class it sent, oldest first: (n, value as a double).
  struct Sent {
    uint32_t n, flags;
    double value;
    friend bool operator==(const Sent&, const Sent&) = default;
  };
  std::vector<Sent> SentSettings() {
    std::vector<Sent> sent;
    const uint32_t family = View::SettingId(Neuvane::kBinWidthSetting) >> 16;
    for (const zeb::RoutedMessage& routed : zeb::RoutedMessages()) {
      const zeb::MessageInfo& m = routed.message;
      if ((m.id >> 16) != family) continue;
      double value = 0.0;
      if (m.value.valueType == MsgValueType::kDouble) {
        std::memcpy(&value, m.value.value, 8);
      } else {
        int32_t i = 0;
        std::memcpy(&i, m.value.value, 4);
        value = i;
      }
      sent.push_back({m.id & 0xFFFFu, m.flags, value});
    }
    return sent;
  }

  View* view = nullptr;
};

}  // namespace neuvane_test
