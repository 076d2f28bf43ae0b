// The document and view round trip through a loaded module (testmodule/round_trip_module.cpp):
// registration, a module document over a recording, a command, a message the document sends
// itself, views opened through the open-view request, and a clean close and unload.
#include <gtest/gtest.h>

#include "foundation/qmk_string.h"
#include "host/framework/host_documents.h"
#include "host/framework/unit_test_registry.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"
#include "platform/com/com_object.h"
#include "platform/win32/window.h"
#include "sdk/zeb_view.h"
#include "tests/host/testmodule/round_trip_ids.h"

namespace {

using namespace round_trip;

uint32_t IdOf(const GUID& family, uint32_t index) {
  return uint32_t{zeb::ClassNumberOf(family)} << 16 | index;
}

// The text the module gave an id, or empty.
std::u16string IdName(uint32_t id) {
  ComPtr<IMsgIdService> ids;
  zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  IQMKString* name = nullptr;
  if (!ids || FAILED(ids->GetIdName(0, id, &name))) return {};
  const QMK::String text(name);
  name->Release();
  return std::u16string(text.View());
}

uint32_t Tag(IUnknown* document) {
  ComPtr<ICustomDocument> custom;
  document->QueryInterface(ICustomDocument::kIid, custom.OutVoid());
  uint32_t tag = 0xFFFFFFFF;
  if (custom) custom->GetTag(&tag);
  return tag;
}

uint32_t Echoes(IUnknown* document) {
  ComPtr<IRoundTripDocument> own;
  document->QueryInterface(IRoundTripDocument::kIid, own.OutVoid());
  uint32_t echoes = 0xFFFFFFFF;
  if (own) own->GetEchoes(&echoes);
  return echoes;
}

std::u16string WindowText(HWND window) {
  char16_t text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

TEST(RoundTrip, DocumentCommandMessageAndViewsThroughALoadedModule) {
  const ULONG hostObjects = platform::ComModule::LockCount();
  const std::optional<std::string> path = kymora::FindModule("libneuvane_round_trip_module.so");
  ASSERT_TRUE(path);
  {
    kymora::ModuleLoader loader;
    std::string error;
    ASSERT_TRUE(loader.Load(*path, error)) << error;

    // Registration: two view classes and the document class, and the module's unit test.
    const std::vector<zeb::ClassObjectInfo> classes = zeb::RegisteredClassObjects();
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0].name, u"Needy View");
    EXPECT_EQ(classes[1].name, u"Round trip view");
    EXPECT_EQ(classes[2].name, u"Round Trip Document");
    EXPECT_EQ(classes[2].typeId, IdOf(kDocumentGuid, 0));
    EXPECT_EQ(zeb::ConnectClassObjects(), 3u);
    EXPECT_EQ(zeb::ConnectClassObjects(), 0u) << "each class is connected once";
    ComPtr<IZEBClassObject> viewClass = zeb::FindClassObject(IdOf(kViewGuid, 1));
    ASSERT_TRUE(viewClass);
    EXPECT_TRUE(zeb::ViewClassConnected(viewClass.Get()));
    // Connecting made each view class's message handler with the helper's command handler.
    int viewHandlers = 0;
    for (const zeb::ClassHandlerInfo& handler : zeb::ClassMessageHandlers())
      if (handler.classGuid == kViewGuid && handler.hasCommandHandler) ++viewHandlers;
    EXPECT_EQ(viewHandlers, 1);
    const std::vector<zeb::UnitTestOutcome> outcomes = zeb::RunUnitTests();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].name, u"Neuvane_General::Sample");
    EXPECT_TRUE(outcomes[0].passed);

    ComPtr<Kymora::RecordingDocument> recording =
        Kymora::RecordingDocument::Make(std::move(Kymora::MakeSyntheticRecording({}).recording));
    ASSERT_EQ(recording->AttachModuleDocuments(), 1u);
    EXPECT_EQ(recording->AttachModuleDocuments(), 0u) << "one document per class";
    IUnknown* document = recording->ModuleDocuments()[0];
    ComPtr<IZEBClassObject> documentClass = zeb::FindClassObject(IdOf(kDocumentGuid, 0));
    EXPECT_EQ(zeb::ActiveDocumentOf(documentClass.Get()), document);
    EXPECT_TRUE(zeb::IsFrameworkDocument(document));

    // The command goes class -> framework class -> active document; its handler sends the
    // document's own message, which comes back through the router to the document's table.
    zeb::ClearRoutedMessages();
    EXPECT_EQ(zeb::ExecuteCommand(IdOf(kDocumentGuid, kPingCommand)), S_OK);
    EXPECT_EQ(Tag(document), 1u);
    EXPECT_EQ(Echoes(document), kEchoValue);
    std::vector<zeb::RoutedMessage> routed = zeb::RoutedMessages();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].message.id, IdOf(kDocumentGuid, kEchoMessage));
    EXPECT_EQ(routed[0].handledBy, zeb::RouteStop::kOrigin);

    // The view command sends the open-view request; the framework document answers it with
    // a view of the matching class in a frame of its own.
    EXPECT_EQ(zeb::ExecuteCommand(IdOf(kDocumentGuid, kOpenViewCommand)), S_OK);
    routed = zeb::RoutedMessages();
    ASSERT_EQ(routed.size(), 2u);
    EXPECT_EQ(routed[1].message.id, FixedMessageId::kOpenViewRequest);
    EXPECT_EQ(routed[1].result, S_OK);
    ASSERT_EQ(zeb::OpenViewCount(document), 1u);
    EXPECT_EQ(IdName(kViewWindowsMadeId), u"00000001");
    const HWND frame = zeb::ViewFrames(document)[0];
    ASSERT_TRUE(IsWindow(frame));
    EXPECT_EQ(WindowText(frame), u"Round trip view");
    const HWND viewWindow = GetWindow(frame, GW_CHILD);
    ASSERT_NE(viewWindow, nullptr);
    EXPECT_EQ(WindowText(viewWindow), u"Round Trip View");

    // Clicking into the view tells its class and its document.
    EXPECT_EQ(zeb::ActivateView(document, 0), S_OK);
    EXPECT_EQ(zeb::ViewActivationsOf(viewClass.Get()), 1u);
    EXPECT_EQ(zeb::ActiveDocumentOf(documentClass.Get()), document);
    EXPECT_EQ(zeb::ActivateView(document, 1), E_INVALIDARG);
    // The view class's commands go to its active view.
    ComPtr<IZEBCommandHandler> viewCommands = viewClass.As<IZEBCommandHandler>();
    ASSERT_TRUE(viewCommands);
    EXPECT_EQ(viewCommands->ExecuteCommand(IdOf(kViewGuid, kViewCommand)), S_OK);
    EXPECT_EQ(IdName(kViewCommandsId), u"00000001");

    // Requests that cannot be met are answered, and open nothing.
    EXPECT_EQ(zeb::OpenView(document, IdOf(kNeedyViewGuid, 1)), E_NOINTERFACE);
    EXPECT_EQ(zeb::OpenView(document, 0x7FFF0001), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(zeb::OpenView(static_cast<IKymoDataDocument*>(recording.Get()), IdOf(kViewGuid, 1)),
              E_INVALIDARG);
    EXPECT_EQ(zeb::OpenViewCount(document), 1u);
    EXPECT_EQ(IdName(kViewWindowsMadeId), u"00000001");

    // A second view of the same class, through the host's own call.
    EXPECT_EQ(zeb::OpenView(document, IdOf(kViewGuid, 1)), S_OK);
    EXPECT_EQ(zeb::OpenViewCount(document), 2u);
    const std::vector<HWND> frames = zeb::ViewFrames(document);

    // Closing: the views go with their frames, then the document, stamped as it is freed.
    recording->CloseModuleDocuments();
    EXPECT_TRUE(recording->ModuleDocuments().empty());
    for (HWND f : frames) EXPECT_FALSE(IsWindow(f));
    EXPECT_EQ(IdName(kViewObjectDiedWithId), u"C0000001");
    // The active view went with its document: the class's commands find no view.
    EXPECT_EQ(viewCommands->ExecuteCommand(IdOf(kViewGuid, kViewCommand)), S_FALSE);
    EXPECT_EQ(IdName(kViewCommandsId), u"00000001");
    viewCommands.Reset();
    EXPECT_EQ(IdName(kDocumentDiedWithId), u"C0000001");
    ComPtr<IDocViewClass> views = viewClass.As<IDocViewClass>();
    ASSERT_TRUE(views);
    uint32_t openViews = 1;
    EXPECT_EQ(views->GetOpenViewCount(0, &openViews), S_OK);
    EXPECT_EQ(openViews, 0u);
    views.Reset();
    EXPECT_EQ(zeb::DocumentCountOf(documentClass.Get()), 0u);
    documentClass.Reset();
    viewClass.Reset();
    recording.Reset();
    loader.Shutdown();
  }
  EXPECT_EQ(platform::ComModule::LockCount(), hostObjects) << "every host object was freed";
}

}  // namespace
