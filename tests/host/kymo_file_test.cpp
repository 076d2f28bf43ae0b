// Saved host documents (host/kymo_file.h): the overlay, the calculated channels and the module
// streams come back bit for bit; the recording's file is found beside the document or where it
// was, and a missing or changed one is refused; a save that fails, cannot write, or is killed
// half-way leaves the previous file as it was and readable. The module's part runs over a
// document class of the test's own (what the host does, in order) and over libneuvane.so.
#include "host/kymo_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "framework/document_class_base.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "host/recording/recording_import.h"
#include "host/recording/synthetic_recording.h"
#include "host/strings/host_string.h"
#include "platform/com/class_registry.h"
#include "platform/com/com_object.h"
#include "platform/com/guid.h"
#include "platform/com/persist.h"
#include "platform/com/stream.h"
#include "sdk/si_prefix.h"

namespace {

namespace fs = std::filesystem;
using Kymora::KymoError;
using Kymora::Recording;
using Kymora::RecordingDocument;
using Bytes = std::vector<uint8_t>;

constexpr GUID kLoggingDocGuid = MakeGuid("{5E1D7A20-8C34-4F9B-A2E1-63B0D4C7F815}");
constexpr GUID kLoggingCategory = MakeGuid("{5E1D7A20-8C34-4F9B-A2E1-63B0D4C7F816}");
constexpr GUID kSpikeDocGuid = MakeGuid("{780DCD04-4213-447A-B105-865C6F0A2418}");

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A persist object as a module's: it saves the bytes it holds and logs what the host asks.
class StreamObject final : public platform::ComObject<StreamObject, IPersistStreamInit> {
 public:
  StreamObject(GUID classId, Bytes bytes, std::vector<std::string>* log)
      : bytes(std::move(bytes)), classId_(classId), log_(log) {}

  HRESULT GetClassID(CLSID* out) override {
    *out = classId_;
    return S_OK;
  }
  HRESULT IsDirty() override { return dirty ? S_OK : S_FALSE; }
  HRESULT Load(IStream* stream) override {
    bytes = Drain(stream);
    if (log_) log_->push_back("load " + std::string(bytes.begin(), bytes.end()));
    return loadAnswer;
  }
  HRESULT Save(IStream* stream, BOOL clearDirty) override {
    if (log_) log_->push_back(clearDirty ? "save, clean" : "save");
    if (onSave) onSave();
    if (FAILED(saveAnswer)) return saveAnswer;
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (clearDirty) dirty = false;
    return S_OK;
  }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT InitNew() override { return E_NOTIMPL; }

  static Bytes Drain(IStream* stream) {
    Bytes all;
    uint8_t chunk[256];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &read)) && read > 0)
      all.insert(all.end(), chunk, chunk + read);
    return all;
  }

  Bytes bytes;
  bool dirty = true;
  HRESULT saveAnswer = S_OK;
  HRESULT loadAnswer = S_OK;
  std::function<void()> onSave;

 private:
  GUID classId_;
  std::vector<std::string>* log_;
};

// A module document of the test's own: it gives its persist object to a host that asks and
// logs the host's calls, so that the order of an opening shows.
class LoggingDocument final : public KymoChildDocument {
 public:
  static constexpr GUID kClassGuid = kLoggingDocGuid;
  static inline std::vector<std::string> log;
  static inline LoggingDocument* last = nullptr;

  LoggingDocument(IUnknown* host, ICustomDocClass* documentClass, uint32_t flags)
      : KymoChildDocument(nullptr, host, documentClass, flags),
        persist(ComPtr<StreamObject>(new StreamObject(kLoggingDocGuid, {}, &log))) {
    last = this;
  }
  ~LoggingDocument() override {
    if (last == this) last = nullptr;
  }
  static void RegisterCommands(ClassMessageHandlerRecord&) {}
  const EventTableEntry* FindTableEntry(const EventTrigger&, void**) override { return nullptr; }
  void ForEachTableEntry(TableEntryAction&) override {}

  HRESULT GetPersistObject(uint32_t flag, uint32_t kind, int32_t* value, void** out) override {
    *value = 0;
    *out = flag == 0 && kind == 2 ? static_cast<IPersistStreamInit*>(persist.Get()) : nullptr;
    return *out ? S_OK : S_FALSE;
  }
  HRESULT OnDocumentLoaded() override {
    log.push_back("document loaded");
    return S_OK;
  }

  ComPtr<StreamObject> persist;
};

class LoggingClass final : public ZEBDocumentClass<LoggingDocument> {
 public:
  LoggingClass() : ZEBDocumentClass(u"Logging Document", &kLoggingCategory, 0, 0) {}
  const EventTableEntry* FindTableEntry(const EventTrigger&, void**) override { return nullptr; }
  void ForEachTableEntry(TableEntryAction&) override {}
};

// Samples equal bit for bit (NaN and -0 included).
void ExpectSameSamples(const Recording& a, const Recording& b) {
  ASSERT_EQ(a.ChannelCount(), b.ChannelCount());
  ASSERT_EQ(a.RecordCount(), b.RecordCount());
  for (int c = 0; c < a.ChannelCount(); ++c) {
    EXPECT_EQ(a.Channel(c).name, b.Channel(c).name);
    EXPECT_EQ(a.Channel(c).UnitsText(), b.Channel(c).UnitsText());
  }
  for (int r = 0; r < a.RecordCount(); ++r) {
    EXPECT_EQ(a.Record(r).secondsPerTick, b.Record(r).secondsPerTick);
    EXPECT_EQ(a.Record(r).startTime, b.Record(r).startTime);
    for (int c = 0; c < a.ChannelCount(); ++c) {
      SCOPED_TRACE(testing::Message() << "channel " << c << ", record " << r);
      const std::vector<float> x = a.CopySamples(c, r);
      const std::vector<float> y = b.CopySamples(c, r);
      ASSERT_EQ(x.size(), y.size());
      EXPECT_TRUE(std::equal(x.begin(), x.end(), y.begin(), [](float p, float q) {
        return std::bit_cast<uint32_t>(p) == std::bit_cast<uint32_t>(q);
      }));
    }
  }
}

// The module stream a file holds under a class id, read with SQLite itself.
Bytes StoredStream(const fs::path& file, const GUID& classId) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* row = nullptr;
  sqlite3_prepare_v2(db, "SELECT data FROM module_streams WHERE class_id = ?", -1, &row, nullptr);
  const std::string key = FormatGuidNarrow(classId);
  sqlite3_bind_text(row, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  Bytes bytes;
  if (sqlite3_step(row) == SQLITE_ROW) {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(row, 0));
    bytes.assign(data, data + sqlite3_column_bytes(row, 0));
  }
  sqlite3_finalize(row);
  sqlite3_close(db);
  return bytes;
}

void ExecSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Closes the module documents of an opened document when it goes.
struct Opened {
  explicit Opened(Kymora::KymoOpened opened) : document(opened.document), warnings(opened.warnings) {}
  ~Opened() {
    if (document) document->CloseModuleDocuments();
  }
  ComPtr<RecordingDocument> document;
  std::vector<std::string> warnings;
};

class KymoFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("kymo-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    file = folder / "session.kymo";
  }
  void TearDown() override {
    chmod(folder.c_str(), 0755);
    fs::remove_all(folder);
  }

  // A synthetic recording with every kind of change the overlay keeps (and more samples
  // appended to its first channel).
  static ComPtr<RecordingDocument> ChangedRecording(size_t more = 0) {
    Recording recording =
        std::move(Kymora::MakeSyntheticRecording({.seed = 5, .records = 2, .recordSeconds = 0.5})
                      .recording);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    recording.ReplaceSamples(1, 0, {nan, -0.0f, 1e-45f, std::numeric_limits<float>::infinity(), 3.5f});
    recording.AppendSamples(0, 1, {0.25f, -0.125f});
    recording.ReplaceSamples(1, 1, {});
    const int extra = recording.AddChannel(Kymora::ChannelInfo{"Extra", "V", kSIPrefixMicro});
    recording.AppendSamples(extra, 0, {7.0f, 8.0f});
    recording.AddRecord({0.0005, 100.0}, {{1.0f, 2.0f}, {}, {9.0f}});
    if (more) recording.AppendSamples(0, 0, std::vector<float>(more, 1.5f));
    return RecordingDocument::Make(std::move(recording));
  }

  fs::path folder;
  fs::path file;
};

// The host's side over a document class of the test's own.
class KymoFileHostTest : public KymoFileTest {
 protected:
  void SetUp() override {
    KymoFileTest::SetUp();
    ASSERT_EQ(CoRegisterClassObject(CLSID_ZEBFrameWork, zeb::FrameworkClassObject(),
                                    CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
    ComPtr<IZEBObjectFactory> factory;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    ComPtr<LoggingClass> documentClass(new LoggingClass);
    ASSERT_EQ(factory->RegisterClassObject(static_cast<ICustomDocClass*>(documentClass.Get())), S_OK);
    LoggingDocument::log.clear();
  }
  void TearDown() override {
    zeb::DropRegistrations();
    CoRevokeClassObject(cookie_);
    KymoFileTest::TearDown();
  }

  // Saves a document that holds a module stream for the logging class (and one for a class
  // no module has), as a module document that handed its persist object over would.
  void SaveWithStreams(RecordingDocument& document, const std::string& text) {
    ComPtr<StreamObject> logging(new StreamObject(kLoggingDocGuid, Bytes(text.begin(), text.end()), nullptr));
    ComPtr<StreamObject> foreign(new StreamObject(kSpikeDocGuid, Bytes{1, 2, 3}, nullptr));
    ComPtr<IHostPersistRegistry> registry =
        ComPtr<IKymoDataDocument>(&document).As<IHostPersistRegistry>();
    registry->RegisterPersistObject(reinterpret_cast<IHostDocument*>(1), 0, logging.Get(), 0, 0, nullptr);
    registry->RegisterPersistObject(reinterpret_cast<IHostDocument*>(2), 0, foreign.Get(), 0, 0, nullptr);
    Kymora::SaveKymoFile(document, file.string());
    EXPECT_FALSE(logging->dirty) << "clean once the file is in place";
    document.CloseModuleDocuments();
  }

 private:
  DWORD cookie_ = 0;
};

TEST_F(KymoFileHostTest, SamplesStreamsAndTheOrderOfOpeningComeBack) {
  ComPtr<RecordingDocument> saved = ChangedRecording();
  SaveWithStreams(*saved.Get(), "settings");
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"session.kymo"});

  Opened opened(Kymora::OpenKymoFile(file.string()));
  RecordingDocument& document = *opened.document.Get();
  ExpectSameSamples(document.TheRecording(), saved->TheRecording());
  // The source is named, not copied: only what changed is in the file.
  EXPECT_LT(fs::file_size(file), 64u * 1024u);
  // Every registered class made its document; the stream went to Load before the document
  // heard that it is loaded.
  ASSERT_EQ(document.ModuleDocuments().size(), 1u);
  EXPECT_EQ(LoggingDocument::log, (std::vector<std::string>{"load settings", "document loaded"}));
  ASSERT_EQ(document.PersistObjects().size(), 1u) << "the loaded object is the host's";
  EXPECT_EQ(document.PersistObjects()[0],
            static_cast<IPersistStreamInit*>(LoggingDocument::last->persist.Get()));
  // The stream of a module that is not loaded is kept, with a word about it.
  ASSERT_EQ(opened.warnings.size(), 1u);
  EXPECT_NE(opened.warnings[0].find(FormatGuidNarrow(kSpikeDocGuid)), std::string::npos);

  // Saved again: the loaded object saves, the unclaimed stream goes back as it came.
  LoggingDocument::log.clear();
  const fs::path again = folder / "again.kymo";
  Kymora::SaveKymoFile(document, again.string());
  EXPECT_EQ(LoggingDocument::log, (std::vector<std::string>{"save", "save, clean"}));
  EXPECT_EQ(StoredStream(again, kLoggingDocGuid), (Bytes{'s', 'e', 't', 't', 'i', 'n', 'g', 's'}));
  EXPECT_EQ(StoredStream(again, kSpikeDocGuid), (Bytes{1, 2, 3}));
  Opened reopened(Kymora::OpenKymoFile(again.string()));
  ExpectSameSamples(reopened.document->TheRecording(), saved->TheRecording());
}

// Made in memory, a recording has no source to name: all of it is kept.
TEST_F(KymoFileHostTest, ARecordingWithoutASourceIsKeptWhole) {
  Recording recording({{"a", "mV", 8}});
  recording.AddRecord({0.001, 0.0}, {{1.0f, -2.0f, 3.0f}});
  recording.AddRecord({0.002, 5.0}, {{}});
  ComPtr<RecordingDocument> saved = RecordingDocument::Make(std::move(recording));
  Kymora::SaveKymoFile(*saved.Get(), file.string());
  Opened opened(Kymora::OpenKymoFile(file.string()));
  ExpectSameSamples(opened.document->TheRecording(), saved->TheRecording());
}

TEST_F(KymoFileHostTest, TheRecordingsFileIsFoundBesideTheDocumentAndAChangedOneRefused) {
  const fs::path data = folder / "data.csv";
  std::ofstream(data) << "a (mV),b\n0.5,1\n0.25,2\n-1,3\n";
  Kymora::ImportOptions options;
  options.rateHz = 1000.0;
  Recording recording = Kymora::LoadRecording(data.string(), options);
  recording.AppendSamples(1, 0, {4.0f});
  ComPtr<RecordingDocument> saved = RecordingDocument::Make(std::move(recording));
  try {
    Kymora::SaveKymoFile(*saved.Get(), data.string());
    ADD_FAILURE() << "saved over the recording";
  } catch (const KymoError& error) {
    EXPECT_NE(std::string(error.what()).find("it is the recording's own file"), std::string::npos);
  }
  Kymora::SaveKymoFile(*saved.Get(), file.string());
  {
    Opened opened(Kymora::OpenKymoFile(file.string()));
    ExpectSameSamples(opened.document->TheRecording(), saved->TheRecording());
    EXPECT_EQ(opened.document->TheRecording().Record(0).secondsPerTick, 0.001) << "the rate given";
  }

  // Moved together with its document, the file is found beside it.
  const fs::path moved = folder / "moved";
  fs::create_directories(moved);
  fs::rename(data, moved / "data.csv");
  fs::rename(file, moved / "session.kymo");
  {
    Opened opened(Kymora::OpenKymoFile((moved / "session.kymo").string()));
    ExpectSameSamples(opened.document->TheRecording(), saved->TheRecording());
  }

  struct Case {
    const char* name;
    std::string content;  // empty: the file is removed
    const char* message;
  };
  const Case kCases[] = {
      {"longer", "a (mV),b\n0.5,1\n0.25,2\n-1,3\n7,7\n", "has changed since the document was saved (its size"},
      {"same size, other bytes", "a (mV),b\n0.5,1\n0.25,2\n-1,4\n", "its first bytes differ"},
      {"missing", "", "is missing (looked for"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(moved / "data.csv");
    if (!c.content.empty()) std::ofstream(moved / "data.csv") << c.content;
    try {
      Kymora::OpenKymoFile((moved / "session.kymo").string());
      ADD_FAILURE() << "opened";
    } catch (const KymoError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("session.kymo"), std::string::npos);
    }
  }
}

TEST_F(KymoFileHostTest, FilesThatAreNoDocumentsOrAreDamagedAreRefusedWithTheReason) {
  ComPtr<RecordingDocument> saved = ChangedRecording();
  Kymora::SaveKymoFile(*saved.Get(), file.string());
  struct Case {
    const char* name;
    const char* sql;  // applied to a copy of the good file; null: a text file instead
    const char* message;
  };
  const Case kCases[] = {
      {"text", nullptr, "file is not a database"},
      {"later format", "UPDATE kymo SET value = 2 WHERE name = 'version'", "saved by a later Kymora (format 2"},
      {"other database", "DELETE FROM kymo", "is no Kymora document"},
      {"samples cut", "UPDATE samples SET data = x'000000' WHERE part = 0", "samples cut short"},
      {"samples of no channel", "UPDATE samples SET channel = 9 WHERE channel = 2", "a channel or record it does not have"},
      {"shape", "UPDATE source SET record_count = 5", "the recording now has 2 channels and 2 records"},
      {"no source", "DELETE FROM source", "no recording source"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path copy = folder / (std::string(c.name) + ".kymo");
    if (c.sql) {
      fs::copy_file(file, copy);
      ExecSql(copy, c.sql);
    } else {
      std::ofstream(copy) << "record,tick\n1,2\n";
    }
    try {
      Kymora::OpenKymoFile(copy.string());
      ADD_FAILURE() << "opened";
    } catch (const KymoError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  try {
    Kymora::OpenKymoFile((folder / "none.kymo").string());
    ADD_FAILURE() << "opened";
  } catch (const KymoError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot open"), std::string::npos) << error.what();
  }
}

// What a save that does not finish leaves: the previous file, whole and readable.
class InterruptedSave : public KymoFileHostTest {
 protected:
  void SetUp() override {
    KymoFileHostTest::SetUp();
    previous = ChangedRecording();
    Kymora::SaveKymoFile(*previous.Get(), file.string());
    before = ReadBytes(file);
    // The document of the next save holds more, so a half-written file could not pass.
    next = ChangedRecording(300000);
    object = ComPtr<StreamObject>(new StreamObject(kLoggingDocGuid, Bytes(100, 'x'), nullptr));
    ComPtr<IHostPersistRegistry> registry =
        ComPtr<IKymoDataDocument>(next.Get()).As<IHostPersistRegistry>();
    registry->RegisterPersistObject(nullptr, 0, object.Get(), 0, 0, nullptr);
  }
  void TearDown() override {
    next->CloseModuleDocuments();
    KymoFileHostTest::TearDown();
  }

  void ExpectPreviousFile() {
    EXPECT_EQ(ReadBytes(file), before);
    Opened opened(Kymora::OpenKymoFile(file.string()));
    ExpectSameSamples(opened.document->TheRecording(), previous->TheRecording());
  }

  ComPtr<RecordingDocument> previous;
  ComPtr<RecordingDocument> next;
  ComPtr<StreamObject> object;
  Bytes before;
};

TEST_F(InterruptedSave, APersistObjectThatFailsAbortsTheSave) {
  object->saveAnswer = STG_E_WRITEFAULT;
  try {
    Kymora::SaveKymoFile(*next.Get(), file.string());
    ADD_FAILURE() << "saved";
  } catch (const KymoError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot save \"" + file.string() + "\": the settings of module document " +
                  FormatGuidNarrow(kLoggingDocGuid) + " could not be saved (error 0x8003001D)");
  }
  EXPECT_TRUE(object->dirty);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"session.kymo"}) << "no temporary file";
  ExpectPreviousFile();
}

TEST_F(InterruptedSave, AFolderThatCannotBeWrittenKeepsThePreviousFile) {
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  // As root the folder's mode binds no one: the save runs as nobody in a child process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    try {
      Kymora::SaveKymoFile(*next.Get(), file.string());
      _exit(1);
    } catch (const KymoError& error) {
      const std::string expected = "cannot write \"" + file.string() + "\": Permission denied";
      _exit(error.what() == expected ? 0 : 2);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved; 2: another message; 3: no user to run as";
  ExpectPreviousFile();
}

TEST_F(InterruptedSave, ASaveKilledHalfWayLeavesThePreviousFile) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child stops inside the save, after the recording's part is written.
  object->onSave = [&] {
    const char byte = 'S';
    if (write(ready[1], &byte, 1) != 1) _exit(4);
    pause();
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    try {
      Kymora::SaveKymoFile(*next.Get(), file.string());
    } catch (...) {
    }
    _exit(1);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  // A half-written database lies beside the document now.
  EXPECT_EQ(FolderEntries(folder).size(), 2u);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  ExpectPreviousFile();
}

// The real module: its analysis document takes its stream from the file, saves it again, and
// the detector calculation comes back with its title.
TEST_F(KymoFileTest, TheModulesDocumentAndCalculationsComeBackOverLibneuvane) {
  const std::optional<std::string> module = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(module);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*module, error)) << error;
  const Bytes fixture =
      ReadBytes(fs::path(NEUVANE_FIXTURES_DIR) / "settings_stream" / "v11.bin");
  ASSERT_FALSE(fixture.empty());
  const char* kExpression = "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, -1, -1, -1, -1)";
  {
    // First a file as a module would have left it: the fixture's stream under the analysis
    // document's class id.
    ComPtr<RecordingDocument> first = ChangedRecording();
    first->Engine().AddCalculation("Spikes", kExpression);
    IChannelCalculationService& service = first->Object().Data();
    IQMKString* from = Kymora::MakeString(u"Spikes");
    IQMKString* to = Kymora::MakeString(u"Neuvane (Spikes)");
    ASSERT_EQ(service.Rename(nullptr, from, to), S_OK);
    from->Release();
    to->Release();
    ComPtr<StreamObject> stream(new StreamObject(kSpikeDocGuid, fixture, nullptr));
    ComPtr<IKymoDataDocument>(first.Get()).As<IHostPersistRegistry>()->RegisterPersistObject(
        nullptr, 0, stream.Get(), 0, 0, nullptr);
    Kymora::SaveKymoFile(*first.Get(), file.string());
    EXPECT_EQ(StoredStream(file, kSpikeDocGuid), fixture);

    const fs::path second = folder / "second.kymo";
    const fs::path third = folder / "third.kymo";
    {
      Opened opened(Kymora::OpenKymoFile(file.string()));
      EXPECT_TRUE(opened.warnings.empty()) << opened.warnings.front();
      RecordingDocument& document = *opened.document.Get();
      ExpectSameSamples(document.TheRecording(), first->TheRecording());
      // The saved one first; the module, ready, then makes its own for what it restored.
      ASSERT_GE(document.Engine().CalculationCount(), 1);
      // A rename gives the calculated channel its new name; the expression stays.
      EXPECT_EQ(document.Engine().CalculationName(0), "Neuvane (Spikes)");
      EXPECT_EQ(document.Engine().ExpressionText(0), kExpression);
      EXPECT_EQ(document.Engine().CountEvents(0), first->Engine().CountEvents(0));
      ASSERT_EQ(document.ModuleDocuments().size(), 1u);
      ASSERT_EQ(document.PersistObjects().size(), 1u) << "the analysis document's, loaded";
      CLSID classId{};
      document.PersistObjects()[0]->GetClassID(&classId);
      EXPECT_EQ(classId, kSpikeDocGuid);
      Kymora::SaveKymoFile(document, second.string());
    }
    // The module writes what it read at its own version: the fixture's second manual
    // assignment (a record of version 2) comes back as version 3 with no spike index.
    Bytes expected(fixture.begin(), fixture.end() - 28);
    for (int32_t value : {3, -1, 0, 50, 2, 3, -1, 1}) {
      for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(uint32_t(value) >> (8 * i)));
    }
    const Bytes stored = StoredStream(second, kSpikeDocGuid);
    EXPECT_EQ(stored, expected);
    {
      Opened opened(Kymora::OpenKymoFile(second.string()));
      ExpectSameSamples(opened.document->TheRecording(), first->TheRecording());
      EXPECT_EQ(opened.document->Engine().CalculationName(0), "Neuvane (Spikes)");
      Kymora::SaveKymoFile(*opened.document.Get(), third.string());
    }
    EXPECT_EQ(StoredStream(third, kSpikeDocGuid), stored) << "the module's bytes, bit for bit";
    first->CloseModuleDocuments();
  }
  loader.Shutdown();
}

}  // namespace
