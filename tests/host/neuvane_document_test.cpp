// The analysis document as the host meets it in the loaded module (libneuvane.so): the class
// the module registers, one document per recording made through it, the interfaces the host
// relies on, the sink and the spike store it hands the recording, the module's texts, and
// Analyze and Clear Analysis as the host sends them, through the document's event table.
#include <gtest/gtest.h>

#include <locale>
#include <sstream>

#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "host/axis_factory.h"
#include "host/calc_objects.h"
#include "host/framework/host_documents.h"
#include "host/view_pictures.h"
#include "platform/gdi/display_surface.h"
#include "host/framework/zeb_registry.h"
#include "host/cli/analysis_session.h"
#include "host/cli/module_session.h"
#include "host/module_loader.h"
#include "host/progress_display.h"
#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"
#include "host/view_pictures.h"
#include "platform/com/library.h"
#include "platform/win32/dialog.h"
#include "platform/win32/resources.h"
#include "sdk/online_data_sink.h"

namespace {

// The module's own ids, as the host knows them from the module's documentation.
constexpr GUID kSpikeDocGuid = MakeGuid("{780DCD04-4213-447A-B105-865C6F0A2418}");
constexpr GUID kSpikeDocCategory = MakeGuid("{D6F52E84-B34D-11D3-80C7-005004AD3C53}");
constexpr IID kSpikeDocInterface = MakeGuid("{3D91EA9D-DC2F-4753-A2F6-BC3BD146A5FA}");
constexpr GUID kAmplitudeViewGuid = MakeGuid("{42BB2118-6568-4BAC-8017-BF224B8BE296}");
constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");
constexpr GUID kDiscriminatorViewGuid = MakeGuid("{A78706F6-87DE-4314-A513-D32CAEAC3604}");

// LoadStringW returns the number of characters copied, and 0 for a missing text or module, which
// becomes an empty string here. Texts longer than 255 characters would be cut.
std::u16string ModuleText(HMODULE module, UINT id) {
  char16_t buffer[256] = {};
  const int n = LoadStringW(module, id, buffer, 256);
  return std::u16string(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

// The recording is moved out of the generator's result into the document. The seed lets two
// documents in one test hold different data.
ComPtr<Kymora::RecordingDocument> NewRecording(uint64_t seed) {
  return Kymora::RecordingDocument::Make(std::move(
      Kymora::MakeSyntheticRecording({.seed = seed, .records = 1, .recordSeconds = 1.0})
          .recording));
}

TEST(NeuvaneDocument, EveryRecordingGetsOneAnalysisDocumentThroughTheModulesClass) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;

  // The texts are the module's own, under its handle.
  const HMODULE module = GetModuleHandleW(u"libneuvane.so");
  // The handle is kept past the unload, where it serves to show that the module's texts can no
  // longer be read through it.
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(ModuleText(module, 107), u"Neuvane");
  EXPECT_EQ(ModuleText(module, 2192), u"A&nalyze");
  // The settings dialog's template and its Help glyph.
  const std::optional<platform::DialogTemplate> settings = platform::LoadDialogTemplate(
      module, MAKEINTRESOURCEW(122), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->title, u"Neuvane Settings");
  EXPECT_EQ(settings->items.size(), 27u);
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(8039), RT_BITMAP), nullptr);

  int classes = 0;
  for (const zeb::ClassObjectInfo& info : zeb::RegisteredClassObjects()) {
    if (info.name != u"Neuvane View Document") continue;
    ++classes;
    EXPECT_EQ(info.category, kSpikeDocCategory);
    EXPECT_NE(zeb::ClassNumberOf(kSpikeDocGuid), 0);
    // The low word is 0, so the document's type id is the bare family number. The module's message
    // and command ids are built on the same family.
    EXPECT_EQ(info.typeId, uint32_t{zeb::ClassNumberOf(kSpikeDocGuid)} << 16);
  }
  EXPECT_EQ(classes, 1);

  {
    // The block makes sure that the recordings and every interface taken from the module's objects
    // are released before the loader unloads the code behind them.
    ComPtr<Kymora::RecordingDocument> first = NewRecording(1);
    ComPtr<Kymora::RecordingDocument> second = NewRecording(2);
    // The result is the number of documents made by this call. The repeated call on the first
    // recording gives 0, so attaching again does not add a second document.
    ASSERT_EQ(first->AttachModuleDocuments(), 1u);
    ASSERT_EQ(second->AttachModuleDocuments(), 1u);
    EXPECT_EQ(first->AttachModuleDocuments(), 0u);
    // Borrowed, not counted: the pointer is good until CloseModuleDocuments empties the list it
    // came from.
    IUnknown* document = first->ModuleDocuments().at(0);
    EXPECT_NE(document, second->ModuleDocuments().at(0));

    // The interface is known here by its id alone, so it is received as a plain IUnknown and only
    // the success of the query counts.
    ComPtr<IUnknown> marker;
    EXPECT_EQ(document->QueryInterface(kSpikeDocInterface, marker.OutVoid()), S_OK);
    ComPtr<IOnlineDataSink> sink;
    ASSERT_EQ(document->QueryInterface(IOnlineDataSink::kIid, sink.OutVoid()), S_OK);
    EXPECT_EQ(first->Object().Sinks(), (std::vector<IOnlineDataSink*>{sink.Get()}));
    // The test's own references are dropped well before the documents are closed.
    sink.Reset();
    marker.Reset();
    EXPECT_TRUE(first->Object().Container().HasChildData()) << "the spike store";

    // The host's detector measures against the attached store.
    Kymora::CalcEngine& engine = first->Engine();
    // The detector is added by hand, without sending Analyze. Attaching the document must
    // therefore be enough for heights and widths to be measured.
    const int calc = engine.AddCalculation(
        "Spikes", "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, -1, -1, -1, -1)");
    const std::vector<Kymora::CalcEvent> events = engine.ReadEvents(calc, 0);
    // Without this the loop below would pass on an empty list and check nothing.
    ASSERT_FALSE(events.empty());
    for (const Kymora::CalcEvent& event : events) {
      EXPECT_TRUE(event.height.has_value());
      EXPECT_TRUE(event.width.has_value());
    }

    // Closing must withdraw each document's sink from its recording, as the recording holds raw
    // sink pointers that would otherwise lead to a closed document.
    first->CloseModuleDocuments();
    second->CloseModuleDocuments();
    EXPECT_TRUE(first->Object().Sinks().empty());
    EXPECT_TRUE(second->Object().Sinks().empty());
    EXPECT_TRUE(first->ModuleDocuments().empty());
  }
  loader.Shutdown();
  EXPECT_EQ(GetModuleHandleW(u"libneuvane.so"), nullptr);
  EXPECT_EQ(ModuleText(module, 107), u"") << "the table went with the module";
}

// BigEndian32(): the 32-bit big-endian number at bytes + offset.
uint32_t BigEndian32(const uint8_t* bytes, size_t offset) {
  // Each byte is widened to uint32_t before it is shifted, because a byte of 0x80 or more shifted
  // by 24 as an int would reach the sign bit. The bytes 00 00 00 10 give 16.
  return uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 |
         uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
}

TEST(NeuvaneDocument, TheToolBarCommandsNameIconsTheModuleHasAsPngAndSvg) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;
  // Has to run before zeb::Commands() is read below, so that the list is taken from connected
  // class objects.
  zeb::ConnectClassObjects();
  const HMODULE module = GetModuleHandleW(u"libneuvane.so");

  std::vector<uint32_t> icons;
  for (const zeb::CommandInfo& command : zeb::Commands()) {
    // An icon id of 0 marks a command without a picture, and such commands are left out.
    if (command.iconId == 0) continue;
    EXPECT_EQ(command.module, module);
    EXPECT_EQ(command.toolBarName, u"NEUVANE");
    icons.push_back(command.iconId);
  }
  // The order counts as well as the ids: the vector follows the order in which the framework lists
  // the commands.
  EXPECT_EQ(icons, (std::vector<uint32_t>{124, 118, 119, 123}));
  for (uint32_t id : icons) {
    SCOPED_TRACE(id);
    // The same id is used under two named resource types, so a command's one icon number leads to
    // both its PNG and its SVG form.
    HRSRC png = FindResourceW(module, MAKEINTRESOURCEW(id), u"PNG");
    ASSERT_NE(png, nullptr);
    // The bytes lie in the loaded module and are not freed here. They may be read until the loader
    // shuts down.
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, png)));
    // 33 bytes are the 8 of the PNG signature and the 25 of the IHDR chunk: 4 for its length, 4
    // for its type, 13 of data and 4 of checksum. This keeps all the reads below within the
    // resource.
    ASSERT_GE(SizeofResource(module, png), 33u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 12, 4), "IHDR");
    // The width follows the signature, the chunk's length and its type, 8 + 4 + 4 = 16, and the
    // height comes 4 bytes later.
    EXPECT_EQ(BigEndian32(bytes, 16), 16u) << "width";
    EXPECT_EQ(BigEndian32(bytes, 20), 16u) << "height";

    HRSRC svg = FindResourceW(module, MAKEINTRESOURCEW(id), u"SVG");
    ASSERT_NE(svg, nullptr);
    // The length is given explicitly, since resource data need not end in a zero character.
    const std::string text(static_cast<const char*>(LockResource(LoadResource(module, svg))),
                           SizeofResource(module, svg));
    // The text must begin with the svg element itself, with no XML declaration or space before it.
    EXPECT_EQ(text.rfind("<svg ", 0), 0u);
    EXPECT_NE(text.find("viewBox=\"0 0 16 16\""), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
  }
  loader.Shutdown();
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(123), u"PNG"), nullptr)
      << "gone with the module";
}

TEST(NeuvaneDocument, AnalyzeAndClearAnalysisComeThroughTheDocumentsEventTable) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;
  // One framework object answers for both interfaces: the factory takes the host's class
  // registrations and the id service goes with it in each call.
  ComPtr<IZEBObjectFactory> factory;
  ComPtr<IMsgIdService> ids;
  zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
  zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  // The host's own classes are registered before the recording is made and Analyze is sent. The
  // first test, which sends no command, does without them.
  ASSERT_EQ(Kymora::RegisterProgressDisplay(factory.Get(), ids.Get()), S_OK);
  ASSERT_EQ(Kymora::RegisterCalculationClasses(factory.Get(), ids.Get()), S_OK);
  const uint32_t family = uint32_t{zeb::ClassNumberOf(kSpikeDocGuid)} << 16;
  {
    ComPtr<Kymora::RecordingDocument> host = Kymora::RecordingDocument::Make(std::move(
        Kymora::MakeSyntheticRecording({.records = 2, .recordSeconds = 1.0}).recording));
    ASSERT_EQ(host->AttachModuleDocuments(), 1u);
    ComPtr<IZEBCommandHandler> commands;
    ASSERT_EQ(host->ModuleDocuments().at(0)->QueryInterface(IZEBCommandHandler::kIid,
                                                            commands.OutVoid()),
              S_OK);

    // Commands and messages share the document's family number and differ in the low word: 13 is
    // the Analyze command and 12 the Clear Analysis command, while the message Analyze sends has
    // index 1. The state's text names the channel, unlike the plain text stored in the module.
    const zeb::CommandState state = zeb::UpdateCommandState(commands.Get(), family | 13);
    EXPECT_EQ(state.text, u"A&nalyze Channel");
    EXPECT_EQ(state.enabled, true);

    // Messages routed earlier are dropped, so the single entry expected below belongs to this
    // command.
    zeb::ClearRoutedMessages();
    ASSERT_EQ(commands->ExecuteCommand(family | 13), S_OK);
    const std::vector<zeb::RoutedMessage> routed = zeb::RoutedMessages();
    ASSERT_EQ(routed.size(), 1u);
    // The command does not do the work by itself: it sends the message with index 1, which is then
    // handled at its first stop, where it started.
    EXPECT_EQ(routed[0].message.id, family | 1) << "NV_Analyze";
    EXPECT_EQ(routed[0].handledBy, zeb::RouteStop::kOrigin);

    // The detector the document installed, with its marker on the source channel.
    Kymora::CalcEngine& engine = host->Engine();
    ASSERT_EQ(engine.CalculationCount(), 1);
    // The first seven arguments equal those written by hand in the first test. The last four,
    // which were -1 there, are filled in by the document.
    EXPECT_EQ(engine.ExpressionText(0),
              "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, 0, 0, 1, 20000)");
    const std::vector<DisplayLinkRecord> links = host->Object().Data().DisplayLinks(0);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].target, Kymora::CalculationRef(0));
    EXPECT_EQ(host->PersistObjects().size(), 1u) << "modified: the settings are the host's";

    ASSERT_EQ(commands->ExecuteCommand(family | 12), S_OK);
    EXPECT_FALSE(engine.HasExpression(0)) << "cleared; the channel stays";
    EXPECT_TRUE(engine.IsCalculation(0));
    // The command interface belongs to the module's document and is released before that document
    // is closed.
    commands.Reset();
    host->CloseModuleDocuments();
  }
  loader.Shutdown();
}

// The module puts its number facets into the process's global locale; once it is unloaded
// that locale would point into code that is gone, so the unload gives the old one back.
TEST(NeuvaneDocument, UnloadingTheModuleGivesBackTheProcessLocale) {
  // A default std::locale is a copy of the current global one. A locale with replaced facets loses
  // its name and reports an asterisk, so comparing names shows whether the module's locale is
  // still in place.
  const std::string before = std::locale().name();
  // The second round shows that the first unload left nothing that would spoil saving and
  // restoring the locale again.
  for (int load = 0; load < 2; ++load) {
    kymora_cli::ModuleSession loader;
    ASSERT_TRUE(loader.Load(kymora_cli::kDefaultModule));
    {
      // The settings dialog reads numbers the user's way: it sets up the module's locale.
      kymora_cli::AnalysisSession session(Kymora::RecordingDocument::Make(std::move(
          Kymora::MakeSyntheticRecording({.records = 1, .recordSeconds = 1.0}).recording)));
      // Empty settings are enough, as the call is made for its effect on the locale. The block
      // ends the session before the module is unloaded.
      session.ApplySettings({});
    }
    loader.Shutdown();
    EXPECT_EQ(std::locale().name(), before) << "load " << load;
    // A new stream takes the global locale and asks its facets how to write the number. This would
    // run unloaded code if a facet of the module were left, and a grouping facet would show as a
    // separator in the text.
    std::wostringstream text;
    text << 1234.5;
    EXPECT_EQ(text.str(), L"1234.5");
  }
}

TEST(NeuvaneDocument, TheAmplitudeViewsClassOpensAndIsWrittenAsFiles) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;
  ComPtr<IZEBObjectFactory> factory;
  ComPtr<IMsgIdService> ids;
  zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
  zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  ASSERT_EQ(Kymora::RegisterProgressDisplay(factory.Get(), ids.Get()), S_OK);
  ASSERT_EQ(Kymora::RegisterCalculationClasses(factory.Get(), ids.Get()), S_OK);
  // Registered in the two tests that open views, but not in the Analyze test, which opens none.
  Kymora::RegisterAxisFactory(factory.Get(), ids.Get());

  // The view class, with the module's instance from its window-library module.
  ComPtr<IDocViewClass> amplitude;
  // The class is found by its display name. GetName hands over a BSTR that the caller must free,
  // so its text is copied first, and a null name counts as empty.
  for (const ComPtr<IZEBClassObject>& object : zeb::ClassObjectsOfCategory(kViewCategory)) {
    BSTR name = nullptr;
    object->GetName(&name);
    const std::u16string text = name ? std::u16string(name, SysStringLen(name)) : u"";
    SysFreeString(name);
    if (text == u"Amplitude Histogram View") amplitude = object.As<IDocViewClass>();
  }
  ASSERT_TRUE(amplitude);
  uint32_t typeId = 0;
  ASSERT_EQ(amplitude->GetTypeId(&typeId), S_OK);
  // A view's family comes from its own GUID, not the document's, and its index is 1 where the
  // document's is 0.
  EXPECT_EQ(typeId, uint32_t{zeb::ClassNumberOf(kAmplitudeViewGuid)} << 16 | 1);
  HINSTANCE instance = nullptr;
  ASSERT_EQ(amplitude->GetModuleInstance(&instance), S_OK);
  EXPECT_EQ(instance, GetModuleHandleW(u"libneuvane.so"));

  // The process id keeps test programs that run at the same time apart. The folder is then removed
  // first, in case an earlier process with the same id left files in it.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("neuvane_module_views_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  {
    ComPtr<Kymora::RecordingDocument> host = Kymora::RecordingDocument::Make(std::move(
        Kymora::MakeSyntheticRecording({.records = 2, .recordSeconds = 1.0}).recording));
    ASSERT_EQ(host->AttachModuleDocuments(), 1u);
    IUnknown* document = host->ModuleDocuments().at(0);
    // Opened and closed once by hand to show that the type id leads to a view. CloseViews returns
    // how many it closed, and none is left open when the pictures are written.
    ASSERT_EQ(zeb::OpenView(document, typeId), S_OK);
    EXPECT_EQ(zeb::OpenViewCount(document), 1u);
    EXPECT_EQ(zeb::CloseViews(document), 1u);

    // Analysed, without units: the view shows no pane, so it is only a picture.
    ComPtr<IZEBCommandHandler> commands;
    ASSERT_EQ(document->QueryInterface(IZEBCommandHandler::kIid, commands.OutVoid()), S_OK);
    const uint32_t family = uint32_t{zeb::ClassNumberOf(kSpikeDocGuid)} << 16;
    ASSERT_EQ(commands->ExecuteCommand(family | 13), S_OK);
    commands.Reset();
    // No view is named in the options, so pictures of all the registered views are written.
    Kymora::ViewPictureOptions options;
    options.folder = folder.string();
    const Kymora::ViewPictureReport report = Kymora::WriteViewPictures(*host.Get(), options);
    EXPECT_TRUE(report.Ok()) << report.error;
    // Every view the module registers, in its order; the Discriminator, which needs no unit,
    // is copied and printed too.
    const std::vector<std::string> views = {"autocorrelation", "crosscorrelation",
                                            "discriminator",   "interval",
                                            "amplitude",       "ratemeter",
                                            "psth"};
    EXPECT_EQ(report.views, views);
    std::vector<std::string> pictures;
    // Builds the expected list in writing order: one PNG per view, and for the Discriminator an
    // SVG and a PDF straight after it, nine files in all.
    for (const std::string& view : views) {
      pictures.push_back((folder / (view + ".png")).string());
      if (view == "discriminator") {
        pictures.push_back((folder / "discriminator.svg").string());
        pictures.push_back((folder / "discriminator.pdf").string());
      }
    }
    EXPECT_EQ(report.written, pictures);
    // The writer must close the views it opened, since the document is closed next.
    EXPECT_EQ(zeb::OpenViewCount(document), 0u);
    host->CloseModuleDocuments();
  }
  std::filesystem::remove_all(folder);
  amplitude.Reset();  // the module's object: let go before the module goes
  loader.Shutdown();
}

TEST(NeuvaneDocument, TheDiscriminatorsClassOpensOnTheCommandAndIsWrittenAsPictures) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;
  ComPtr<IZEBObjectFactory> factory;
  ComPtr<IMsgIdService> ids;
  zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
  zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  ASSERT_EQ(Kymora::RegisterProgressDisplay(factory.Get(), ids.Get()), S_OK);
  ASSERT_EQ(Kymora::RegisterCalculationClasses(factory.Get(), ids.Get()), S_OK);
  Kymora::RegisterAxisFactory(factory.Get(), ids.Get());

  // Its display name has an extra "e"; its class name does not.
  ComPtr<IDocViewClass> discriminator;
  for (const ComPtr<IZEBClassObject>& object : zeb::ClassObjectsOfCategory(kViewCategory)) {
    BSTR name = nullptr;
    object->GetName(&name);
    const std::u16string text = name ? std::u16string(name, SysStringLen(name)) : u"";
    SysFreeString(name);
    // The text compared must keep the doubled letter, or no class would match and the pointer
    // would stay null.
    if (text == u"Neuvanee Discriminator View") discriminator = object.As<IDocViewClass>();
  }
  ASSERT_TRUE(discriminator);
  // GetClassName gives a separate string from GetName, and this BSTR too is the caller's to free.
  BSTR className = nullptr;
  ASSERT_EQ(discriminator->GetClassName(&className), S_OK);
  EXPECT_EQ(std::u16string(className, SysStringLen(className)), u"Neuvane Discriminator View");
  SysFreeString(className);
  uint32_t typeId = 0;
  ASSERT_EQ(discriminator->GetTypeId(&typeId), S_OK);
  EXPECT_EQ(typeId, uint32_t{zeb::ClassNumberOf(kDiscriminatorViewGuid)} << 16 | 1);
  HINSTANCE instance = nullptr;
  ASSERT_EQ(discriminator->GetModuleInstance(&instance), S_OK);
  EXPECT_EQ(instance, GetModuleHandleW(u"libneuvane.so"));

  // The folder's name differs from the one in the amplitude test, so the two tests can run side by
  // side without deleting each other's files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("neuvane_module_discriminator_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  {
    ComPtr<Kymora::RecordingDocument> host = Kymora::RecordingDocument::Make(std::move(
        Kymora::MakeSyntheticRecording({.records = 2, .recordSeconds = 1.0}).recording));
    ASSERT_EQ(host->AttachModuleDocuments(), 1u);
    IUnknown* document = host->ModuleDocuments().at(0);
    // The document's Discriminator command opens it.
    ComPtr<IZEBCommandHandler> commands;
    ASSERT_EQ(document->QueryInterface(IZEBCommandHandler::kIid, commands.OutVoid()), S_OK);
    const uint32_t family = uint32_t{zeb::ClassNumberOf(kSpikeDocGuid)} << 16;
    // The view is opened by command 15 of the document, with no type id passed, so the document
    // itself must know which view class to open.
    ASSERT_EQ(commands->ExecuteCommand(family | 15), S_OK);
    EXPECT_EQ(zeb::OpenViewCount(document), 1u);
    EXPECT_EQ(zeb::CloseViews(document), 1u);

    // Analysed: a picture, the copy's metafile and the print; its copy has no text.
    ASSERT_EQ(commands->ExecuteCommand(family | 13), S_OK);
    commands.Reset();
    Kymora::ViewPictureOptions options;
    options.folder = folder.string();
    // Naming one view limits the writer to it, so the report lists one view and its three files.
    options.view = "discriminator";
    const Kymora::ViewPictureReport report = Kymora::WriteViewPictures(*host.Get(), options);
    EXPECT_TRUE(report.Ok()) << report.error;
    EXPECT_EQ(report.views, std::vector<std::string>{"discriminator"});
    const std::vector<std::string> files{(folder / "discriminator.png").string(),
                                         (folder / "discriminator.svg").string(),
                                         (folder / "discriminator.pdf").string()};
    EXPECT_EQ(report.written, files);
    // More than 1000 bytes rules out a file that was created but left empty or nearly so. A
    // missing file would make file_size throw.
    for (const std::string& file : files) EXPECT_GT(std::filesystem::file_size(file), 1000u);
    EXPECT_EQ(zeb::OpenViewCount(document), 0u);
    host->CloseModuleDocuments();
  }
  std::filesystem::remove_all(folder);
  discriminator.Reset();  // the module's object: let go before the module goes
  loader.Shutdown();
}

}  // namespace
