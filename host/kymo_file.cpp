/*
 * Saves a recording document as an SQLite database and builds one back from it. The file refers to
 * the recording's source and holds what the document adds: channels, records, samples,
 * calculations, links and module settings. Saving runs KymoWriter in one transaction on a
 * temporary file, which takes the target's place at commit. Opening runs KymoReader's steps in a
 * fixed order: source, then overlay, whose indices continue the source's, then calculations, then
 * modules and their streams, and computed channels last. Streams and channel calculations that
 * find no loaded module are kept for the next save.
 */
#include "host/kymo_file.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "host/bin_stream.h"
#include "host/framework/zeb_registry.h"
#include "host/recording/recording_import.h"
#include "host/recording/synthetic_recording.h"
#include "host/sqlite_database.h"
#include "host/strings/host_string.h"
#include "platform/com/codepage.h"
#include "platform/com/guid.h"
#include "platform/com/persist.h"
#include "platform/com/stream.h"
#include "platform/win32/atomic_file.h"
#include "sdk/channel_calculation.h"

namespace Kymora {
namespace {

namespace fs = std::filesystem;

// Columns of source that a kind has no use for stay NULL, which is why only kind and the two
// counts are NOT NULL there. The samples key includes part, so one channel of one record can span
// several rows. requested_name may be NULL: that marks a module's calculation with no requested
// name.
constexpr char kSchema[] = R"(
CREATE TABLE kymo (name TEXT PRIMARY KEY, value NOT NULL);
CREATE TABLE source (kind TEXT NOT NULL, path TEXT, relative_path TEXT, size INTEGER,
                     checksum INTEGER, rate_hz REAL, seed INTEGER, records INTEGER,
                     record_seconds REAL, sample_rate_hz REAL, channel_count INTEGER NOT NULL,
                     record_count INTEGER NOT NULL);
CREATE TABLE channels (channel INTEGER PRIMARY KEY, name TEXT NOT NULL, units TEXT NOT NULL,
                       si_prefix INTEGER NOT NULL);
CREATE TABLE records (record INTEGER PRIMARY KEY, seconds_per_tick REAL NOT NULL,
                      start_time REAL NOT NULL);
CREATE TABLE samples (channel INTEGER NOT NULL, record INTEGER NOT NULL, part INTEGER NOT NULL,
                      replaced INTEGER NOT NULL, data BLOB NOT NULL,
                      PRIMARY KEY (channel, record, part));
CREATE TABLE calculations (calc INTEGER PRIMARY KEY, name TEXT NOT NULL, title TEXT NOT NULL,
                           expression TEXT NOT NULL);
CREATE TABLE display_links (source_kind INTEGER NOT NULL, source_index INTEGER NOT NULL,
                            position INTEGER NOT NULL, target_kind INTEGER NOT NULL,
                            target_index INTEGER NOT NULL, link_type INTEGER NOT NULL,
                            reserved INTEGER NOT NULL,
                            PRIMARY KEY (source_kind, source_index, position));
CREATE TABLE module_streams (class_id TEXT PRIMARY KEY, data BLOB NOT NULL);
CREATE TABLE module_calculations (calc INTEGER PRIMARY KEY, requested_name TEXT);
CREATE TABLE channel_calculations (channel INTEGER PRIMARY KEY, class_family TEXT NOT NULL,
                                   class_index INTEGER NOT NULL, settings_family TEXT NOT NULL,
                                   settings_index INTEGER NOT NULL, settings BLOB NOT NULL);
)";

// Samples go in parts of at most this many, so that no blob comes near SQLite's limit.
constexpr size_t kSamplesPerPart = size_t{1} << 20;
// What a channel calculation is told when it is set up again: bind to its sources.
constexpr int16_t kRebind = static_cast<int16_t>(0xFFFF);

// SaveKymoFile also uses this form to find a path inside an SQLite message, so a change to the
// quotes changes that search too.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The cast to unsigned keeps the bits of a negative HRESULT: E_FAIL prints as 0x80004005. That is
// ten characters and a terminator, within the 16 of the buffer.
std::string HexCode(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<uint32_t>(hr));
  return text;
}

// Samples as their little-endian IEEE bytes, whatever the machine's order.
std::vector<uint8_t> SampleBytes(const float* samples, size_t count) {
  std::vector<uint8_t> bytes(count * 4);
  for (size_t i = 0; i < count; ++i) {
    // The shifts work on the value, not on memory, so the byte order of the machine has no part in
    // it. 1.0f has the bits 0x3F800000 and goes out as 00 00 80 3F, lowest byte first.
    const uint32_t bits = std::bit_cast<uint32_t>(samples[i]);
    for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<uint8_t>(bits >> (8 * k));
  }
  return bytes;
}

// Reverses SampleBytes and adds to out, so that successive parts of one channel join up. A tail of
// one to three bytes would be ignored here; ApplyOverlay rejects such a blob before calling this.
void AppendSamples(const std::vector<uint8_t>& bytes, std::vector<float>& out) {
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    // Each byte is widened to unsigned 32 bits before its shift: as an int, a top byte of 0x80 or
    // more shifted by 24 would run into the sign bit.
    const uint32_t bits = uint32_t{bytes[i]} | uint32_t{bytes[i + 1]} << 8 |
                          uint32_t{bytes[i + 2]} << 16 | uint32_t{bytes[i + 3]} << 24;
    out.push_back(std::bit_cast<float>(bits));
  }
}

// The refs whose display links are kept: every recorded channel and every calculation.
std::vector<ChannelRef> LinkSources(RecordingDocument& document) {
  std::vector<ChannelRef> sources;
  // ChannelCount() includes the channels added on top of the source, so their links are kept as
  // well.
  for (int channel = 0; channel < document.TheRecording().ChannelCount(); ++channel)
    sources.push_back({static_cast<uint32_t>(channel), kRecordedChannelRefKind});
  for (int calc = 0; calc < document.Engine().CalculationCount(); ++calc)
    sources.push_back(CalculationRef(calc));
  return sources;
}

// Type ids are numbered anew in each process: a saved document keeps their families.
ComPtr<IMsgIdService> IdService() {
  // May come back null, when there is no framework object or it lacks the service. FamilyOf and
  // TypeIdOf both accept null and report failure, so their callers need no check of their own.
  ComPtr<IMsgIdService> ids;
  if (IUnknown* framework = zeb::FrameworkClassObject())
    framework->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  return ids;
}

// The upper 16 bits of a type id are the family's number in this process, the lower 16 the index
// within the family. For 0x00120003 the service is asked about number 0x12, and the caller keeps
// index 3 itself. family is written only on success.
bool FamilyOf(IMsgIdService* ids, uint32_t typeId, GUID& family) {
  const GUID* found = nullptr;
  if (!ids || FAILED(ids->GetClassGuid(typeId >> 16, &found)) || !found) return false;
  family = *found;
  return true;
}

// The way back from a saved family and index, with the number the family has in this process:
// number 0x12 and index 3 give 0x00120003. The result is 0 when there is no service or it fails
// for the family.
uint32_t TypeIdOf(IMsgIdService* ids, const GUID& family, uint16_t index) {
  uint32_t number = 0;
  if (!ids || FAILED(ids->GetClassNumber(&family, &number))) return 0;
  return (number & 0xFFFF) << 16 | index;
}

// ---------------------------------------------------------------------------------------------
// Saving

class KymoWriter {
 public:
  // Holds references, path included, so the arguments must outlive the writer; SaveKymoFile uses
  // it up within one statement.
  KymoWriter(RecordingDocument& document, const std::string& path, SqliteDatabase& db)
      : document_(document), recording_(document.TheRecording()), path_(path), db_(db) {}

  // The schema has to run first, because the statements after it are prepared against its tables.
  // The two rows in kymo are what CheckFormat looks at before it lets the reader go on.
  void Write() {
    db_.Exec(kSchema);
    SqliteStatement meta(db_, "INSERT INTO kymo (name, value) VALUES (?, ?)");
    meta.Bind(1, std::string_view("format")).Bind(2, std::string_view("kymo")).Run();
    meta.Bind(1, std::string_view("version")).Bind(2, int64_t{kKymoFormatVersion}).Run();
    WriteSource();
    WriteOverlay();
    WriteCalculations();
    WriteChannelCalculations();
    WriteModuleStreams();
  }

 private:
  // Writes a single row, binding the columns its kind uses and leaving the rest NULL. Bind
  // positions count from 1 and the reader's columns from 0, so rate_hz is bound as 6 here and read
  // as 5 in ReadSource. A new column has to be added to both.
  void WriteSource() {
    const RecordingSource& source = recording_.Source();
    SqliteStatement row(db_,
                        "INSERT INTO source (kind, path, relative_path, size, checksum, rate_hz, "
                        "seed, records, record_seconds, sample_rate_hz, channel_count, "
                        "record_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    switch (source.kind) {
      case RecordingSource::Kind::kFile: {
        row.Bind(1, std::string_view("file")).Bind(2, std::string_view(source.path));
        // Relative to the document's folder, so that the two can move together.
        std::error_code error;
        const fs::path folder = fs::absolute(path_, error).parent_path();
        // For a document /data/a/run.kymo and a recording /data/raw/x.dat this gives ../raw/x.dat.
        // It is empty where no relative path exists, as between two Windows drives, and the column
        // then stays NULL.
        const fs::path relative = fs::path(source.path).lexically_relative(folder);
        if (!error && !relative.empty()) row.Bind(3, std::string_view(relative.string()));
        row.Bind(4, static_cast<int64_t>(source.fingerprint.size));
        row.Bind(5, std::bit_cast<int64_t>(source.fingerprint.checksum));
        // SQLite integers are signed 64-bit, so the checksum goes in by its bits: all ones is
        // stored as -1, and ReadSource casts it back to the same value. The synthetic seed below
        // is handled alike.
        row.Bind(6, source.rateHz);
        break;
      }
      case RecordingSource::Kind::kSynthetic:
        row.Bind(1, std::string_view("synthetic"));
        row.Bind(7, std::bit_cast<int64_t>(source.synthetic.seed));
        row.Bind(8, int64_t{source.synthetic.records});
        row.Bind(9, source.synthetic.recordSeconds);
        row.Bind(10, source.synthetic.rateHz);
        break;
      case RecordingSource::Kind::kNone:
        row.Bind(1, std::string_view("none"));
        break;
    }
    // The counts of the source alone, without the overlay. ReadSource compares them with the
    // recording it gets, because the indices in the overlay tables build on them.
    row.Bind(11, int64_t{recording_.SourceChannelCount()});
    row.Bind(12, int64_t{recording_.SourceRecordCount()});
    row.Run();
  }

  void WriteOverlay() {
    SqliteStatement channel(
        db_, "INSERT INTO channels (channel, name, units, si_prefix) VALUES (?, ?, ?, ?)");
    // Starts where the source ends: with 4 source channels and 6 in all, rows 4 and 5 are written.
    // ApplyOverlay insists on this unbroken numbering, for the records below too.
    for (int c = recording_.SourceChannelCount(); c < recording_.ChannelCount(); ++c) {
      const ChannelInfo& info = recording_.Channel(c);
      channel.Bind(1, int64_t{c}).Bind(2, std::string_view(info.name));
      channel.Bind(3, std::string_view(info.units)).Bind(4, int64_t{info.siPrefix}).Run();
    }
    SqliteStatement record(
        db_, "INSERT INTO records (record, seconds_per_tick, start_time) VALUES (?, ?, ?)");
    for (int r = recording_.SourceRecordCount(); r < recording_.RecordCount(); ++r) {
      const RecordInfo& info = recording_.Record(r);
      record.Bind(1, int64_t{r}).Bind(2, info.secondsPerTick).Bind(3, info.startTime).Run();
    }
    SqliteStatement part(db_,
                         "INSERT INTO samples (channel, record, part, replaced, data) "
                         "VALUES (?, ?, ?, ?, ?)");
    // Goes through the source's own channels and records as well, since their samples can be
    // replaced or added to. The replaced flag tells ApplyOverlay which of the two to do.
    for (int r = 0; r < recording_.RecordCount(); ++r) {
      for (int c = 0; c < recording_.ChannelCount(); ++c) {
        const bool replaced = recording_.SamplesReplaced(c, r);
        const std::vector<float>& overlay = recording_.OverlaySamples(c, r);
        if (!replaced && overlay.empty()) continue;
        // A replaced channel of no samples still needs its row: it drops the source's.
        size_t from = 0;
        int64_t index = 0;
        do {
          // 2,500,000 samples make parts 0 to 2 of 1,048,576, 1,048,576 and 402,848. For an empty
          // overlay count is 0, and the do loop still writes part 0 once, with an empty blob.
          const size_t count = std::min(kSamplesPerPart, overlay.size() - from);
          part.Bind(1, int64_t{c}).Bind(2, int64_t{r}).Bind(3, index++);
          part.Bind(4, int64_t{replaced ? 1 : 0});
          part.BindBlob(5, SampleBytes(overlay.data() + from, count)).Run();
          from += count;
        } while (from < overlay.size());
      }
    }
  }

  void WriteCalculations() {
    CalcEngine& engine = document_.Engine();
    RecordingData& data = document_.Object().Data();
    SqliteStatement calc(
        db_, "INSERT INTO calculations (calc, name, title, expression) VALUES (?, ?, ?, ?)");
    for (int c = 0; c < engine.CalculationCount(); ++c) {
      // Stored by engine index, from 0 without gaps. RestoreCalculations adds them in the same
      // order and so gets the same indices, which module_calculations relies on.
      calc.Bind(1, int64_t{c}).Bind(2, std::string_view(engine.CalculationName(c)));
      calc.Bind(3, std::string_view(engine.CalculationName(c)));
      calc.Bind(4, std::string_view(engine.ExpressionText(c))).Run();
    }
    SqliteStatement link(db_,
                         "INSERT INTO display_links (source_kind, source_index, position, "
                         "target_kind, target_index, link_type, reserved) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)");
    IChannelCalculationService& service = data;
    for (const ChannelRef source : LinkSources(document_)) {
      DisplayLinkRecord record{};
      int32_t count = 0;
      // This first call is there for the count; a source without links, or one the service
      // refuses, adds no rows. The loop then fetches the links one by one, and the stored position
      // keeps their order for the reader.
      if (FAILED(service.GetDisplayLink(nullptr, source, 0, &record, &count)) || count <= 0)
        continue;
      for (int32_t i = 0; i < count; ++i) {
        if (FAILED(service.GetDisplayLink(nullptr, source, i, &record, &count))) break;
        link.Bind(1, int64_t{source.kind}).Bind(2, int64_t{source.index}).Bind(3, int64_t{i});
        link.Bind(4, int64_t{record.target.kind}).Bind(5, int64_t{record.target.index});
        link.Bind(6, int64_t{record.linkType}).Bind(7, int64_t{record.reserved}).Run();
      }
    }
    // Which calculations modules made: they make them again when the file is opened, and
    // get these back instead of a second set.
    SqliteStatement made(db_,
                         "INSERT INTO module_calculations (calc, requested_name) VALUES (?, ?)");
    for (const auto& [c, requested] : data.ModuleMadeCalculations()) {
      // Entries that are no longer calculations are left out: RestoreCalculations treats a row
      // naming one it cannot find as damage and refuses the whole document.
      if (!engine.IsCalculation(c)) continue;
      made.Bind(1, int64_t{c});
      // A missing name goes in as NULL and comes back as an empty optional. An empty string would
      // come back as a name that was asked for.
      if (requested)
        made.Bind(2, std::string_view(*requested));
      else
        made.BindNull(2);
      made.Run();
    }
  }

  // WriteChannelCalculations(): each computed channel's calculation by its class and its
  // settings, which its settings class rebuilds; then those no module took when the file was
  // opened, as they came.
  void WriteChannelCalculations() {
    SqliteStatement row(db_,
                        "INSERT INTO channel_calculations (channel, class_family, class_index, "
                        "settings_family, settings_index, settings) VALUES (?, ?, ?, ?, ?, ?)");
    const ComPtr<IMsgIdService> ids = IdService();
    // Shared by both loops below, so that a calculation kept from opening is stored in the same
    // form as one taken from a live module.
    const auto insert = [&](const RecordingDocument::SavedChannelCalculation& saved) {
      row.Bind(1, int64_t{saved.channel});
      row.Bind(2, std::string_view(FormatGuidNarrow(saved.classFamily)));
      row.Bind(3, int64_t{saved.classIndex});
      row.Bind(4, std::string_view(FormatGuidNarrow(saved.settingsFamily)));
      row.Bind(5, int64_t{saved.settingsIndex}).BindBlob(6, saved.settings).Run();
    };
    std::set<int> written;
    for (const int channel : document_.Object().Container().ComputedChannels()) {
      const ComPtr<IUnknown> link = document_.Object().Container().ComputingCalculation(channel);
      // Messages count channels from 1, the tables from 0: channel 0 of the file is reported as
      // channel 1.
      const std::string which = "cannot save " + Quoted(path_) + ": the calculation of channel " +
                                std::to_string(channel + 1);
      RecordingDocument::SavedChannelCalculation saved;
      saved.channel = channel;
      // Starts as a failure, so that any condition of the chain below that does not hold ends in
      // the throw. Only the steps inside the if, GetClassId and then Save, can turn it into a
      // success.
      HRESULT hr = E_FAIL;
      // Module code: nothing it throws may reach the host's caller.
      try {
        ComPtr<IChannelCalc> calculation = link.As<IChannelCalc>();
        ComPtr<IHostCalculation> holder = link.As<IHostCalculation>();
        ComPtr<IZEBClassObject> calcClass;
        ComPtr<IUnknown> settings;
        uint32_t calcType = 0;
        uint32_t settingsType = 0;
        if (calculation && holder && holder->GetCalculationClass(calcClass.Out()) == S_OK &&
            calcClass && SUCCEEDED(calcClass->GetTypeId(&calcType)) &&
            SUCCEEDED(calculation->GetSettings(settings.Out())) && settings) {
          ComPtr<IPersistObject> persist = settings.As<IPersistObject>();
          ComPtr<HostBinStream> out = HostBinStream::Make();
          hr = persist ? persist->GetClassId(&settingsType) : E_NOINTERFACE;
          if (SUCCEEDED(hr)) hr = persist->Save(out.Get());
          // A Save that returns success still counts as failed when the stream itself reports a
          // failure; otherwise settings cut short could be stored as whole.
          if (SUCCEEDED(hr) && out->Failed()) hr = E_FAIL;
          saved.settings = out->Bytes();
        }
        // Both type ids need a family GUID, since their numbers mean nothing to the next process.
        // A missing id service ends here too, because FamilyOf then returns false.
        if (SUCCEEDED(hr) && (!FamilyOf(ids.Get(), calcType, saved.classFamily) ||
                              !FamilyOf(ids.Get(), settingsType, saved.settingsFamily)))
          hr = E_FAIL;
        saved.classIndex = static_cast<uint16_t>(calcType & 0xFFFF);
        saved.settingsIndex = static_cast<uint16_t>(settingsType & 0xFFFF);
      } catch (...) {
        hr = E_UNEXPECTED;
      }
      // Thrown outside the try on purpose of order: inside it, catch (...) would swallow this
      // error and its message. One calculation that cannot be saved stops the whole save, before
      // SaveKymoFile gets to its commit.
      if (FAILED(hr)) throw KymoError(which + " could not be saved (error " + HexCode(hr) + ")");
      insert(saved);
      written.insert(channel);
    }
    // A channel that has a live calculation by now keeps that one. The channel is the table's
    // primary key, so inserting the kept entry beside it would fail.
    for (const RecordingDocument::SavedChannelCalculation& saved :
         document_.UnclaimedChannelCalculations())
      if (!written.count(saved.channel)) insert(saved);
  }

  void WriteModuleStreams() {
    // Collected in full before any row is written. The map shows up two objects with the same
    // class id, and lets an unclaimed stream in only where no live object has used its key, since
    // emplace leaves an existing entry alone.
    std::map<std::string, std::vector<uint8_t>> streams;
    for (IPersistStreamInit* object : document_.PersistObjects()) {
      CLSID classId{};
      if (FAILED(object->GetClassID(&classId)))
        throw KymoError("cannot save " + Quoted(path_) + ": a module document gives no class id");
      const std::string key = FormatGuidNarrow(classId);
      ComPtr<IStream> stream = ComPtr<IStream>::Adopt(platform::CreateMemoryStream());
      // The dirty flags stay until the file is in place.
      const HRESULT hr = object->Save(stream.Get(), FALSE);
      if (FAILED(hr)) {
        throw KymoError("cannot save " + Quoted(path_) + ": the settings of module document " +
                        key + " could not be saved (error " + HexCode(hr) + ")");
      }
      if (!streams.emplace(key, platform::MemoryStreamBytes(stream.Get())).second) {
        throw KymoError("cannot save " + Quoted(path_) + ": two module documents keep settings " +
                        "under " + key);
      }
    }
    // Streams that no module took when the file was opened go back as they came.
    for (const auto& [key, bytes] : document_.UnclaimedStreams()) streams.emplace(key, bytes);
    SqliteStatement row(db_, "INSERT INTO module_streams (class_id, data) VALUES (?, ?)");
    for (const auto& [key, bytes] : streams)
      row.Bind(1, std::string_view(key)).BindBlob(2, bytes).Run();
  }

  RecordingDocument& document_;
  const Recording& recording_;
  const std::string& path_;
  SqliteDatabase& db_;
};

// ---------------------------------------------------------------------------------------------
// Opening

class KymoReader {
 public:
  // Holds path and db by reference, so both must outlive the reader. Its methods build on each
  // other's results and have to run in the order OpenKymoFile calls them.
  KymoReader(const std::string& path, SqliteDatabase& db) : path_(path), db_(db) {}

  // Does not return, so the code after a failed check can count on the checked value without a
  // return of its own.
  [[noreturn]] void Damaged(const std::string& what) const {
    throw KymoError("cannot open " + Quoted(path_) + ": the document is damaged (" + what + ")");
  }

  void CheckFormat() {
    std::map<std::string, std::string> meta;
    {
      SqliteStatement rows(db_, "SELECT name, value FROM kymo");
      while (rows.Step()) meta[rows.Text(0)] = rows.Text(1);
    }
    // operator[] yields an empty string for a missing row, so a kymo table without a format entry
    // is refused here as well.
    if (meta["format"] != "kymo")
      throw KymoError("cannot open " + Quoted(path_) + ": it is no Kymora document");
    const std::string& version = meta["version"];
    if (version.empty() || version.find_first_not_of("0123456789") != std::string::npos)
      Damaged("no format version");
    // At most nine digits reach std::stoi, and 999,999,999 fits in an int, so the conversion
    // cannot overflow; a longer number is simply taken as later. The digit check above has already
    // ruled out signs and text.
    if (version.size() > 9 || std::stoi(version) > kKymoFormatVersion) {
      throw KymoError("cannot open " + Quoted(path_) + ": it was saved by a later Kymora (format " +
                      version + ", this one reads up to " + std::to_string(kKymoFormatVersion) +
                      ")");
    }
  }

  // Loads or generates the recording without its overlay, which ApplyOverlay adds afterwards. For
  // the kind "none" the default-made Recording is used as it is, and it has to pass the same
  // comparison of counts at the end.
  Recording ReadSource() {
    SqliteStatement row(db_,
                        "SELECT kind, path, relative_path, size, checksum, rate_hz, seed, "
                        "records, record_seconds, sample_rate_hz, channel_count, record_count "
                        "FROM source");
    if (!row.Step()) Damaged("no recording source");
    const std::string kind = row.Text(0);
    Recording recording;
    if (kind == "file") {
      recording = ReadFile(row.Text(1), row.Text(2),
                           {static_cast<uint64_t>(row.Int(3)), std::bit_cast<uint64_t>(row.Int(4))},
                           row.Real(5));
    } else if (kind == "synthetic") {
      SyntheticOptions options;
      options.seed = std::bit_cast<uint64_t>(row.Int(6));
      // Clamped before it is narrowed, because the cast alone would turn a large stored value into
      // an unrelated one: 4294967297 would become 1.
      options.records = static_cast<int>(std::clamp<int64_t>(row.Int(7), 0, INT32_MAX));
      options.recordSeconds = row.Real(8);
      options.rateHz = row.Real(9);
      try {
        recording = std::move(MakeSyntheticRecording(options).recording);
      } catch (const std::invalid_argument&) {
        Damaged("unusable synthetic recording");
      }
    } else if (kind != "none") {
      Damaged("a recording source of kind \"" + kind + "\"");
    }
    // A source of another shape would shift the overlay. In a document saved over 4 source
    // channels, channel 4 is the first added one; if the source now had 5, that number would mean
    // one of its own channels.
    if (row.Int(10) != recording.ChannelCount() || row.Int(11) != recording.RecordCount()) {
      throw KymoError("cannot open " + Quoted(path_) + ": the recording now has " +
                      std::to_string(recording.ChannelCount()) + " channels and " +
                      std::to_string(recording.RecordCount()) + " records, the document " +
                      std::to_string(row.Int(10)) + " and " + std::to_string(row.Int(11)));
    }
    return recording;
  }

  // Channels go in first, then records, then samples, because the range check on the samples has
  // to count the added channels and records too.
  void ApplyOverlay(Recording& recording) {
    SqliteStatement channels(db_,
                             "SELECT channel, name, units, si_prefix FROM channels ORDER BY channel");
    while (channels.Step()) {
      // Each row must carry the next free index: over 4 source channels the first has to be 4 and
      // the second 5. A gap would give the later channels other numbers than the sample rows use.
      if (channels.Int(0) != recording.ChannelCount()) Damaged("channels out of order");
      recording.AddChannel(ChannelInfo{channels.Text(1), channels.Text(2),
                                       static_cast<int>(channels.Int(3))});
    }
    SqliteStatement records(
        db_, "SELECT record, seconds_per_tick, start_time FROM records ORDER BY record");
    while (records.Step()) {
      if (records.Int(0) != recording.RecordCount()) Damaged("records out of order");
      try {
        // Made without samples; whatever its channels hold is filled in from the samples table
        // below.
        recording.AddRecord(RecordInfo{records.Real(1), records.Real(2)}, {});
      } catch (const std::invalid_argument&) {
        Damaged("a record without a usable sample interval");
      }
    }
    SqliteStatement parts(db_,
                          "SELECT channel, record, part, replaced, data FROM samples "
                          "ORDER BY channel, record, part");
    bool pending = false;
    int64_t channel = -1, record = -1, next = 0;
    bool replaced = false;
    std::vector<float> samples;
    // Applies the parts collected for one channel of one record, joined, so that replaced samples
    // go over in a single call. pending makes a flush before the first part do nothing.
    const auto flush = [&] {
      if (!pending) return;
      if (replaced)
        recording.ReplaceSamples(static_cast<int>(channel), static_cast<int>(record),
                                 std::move(samples));
      else
        recording.AppendSamples(static_cast<int>(channel), static_cast<int>(record), samples);
      // A moved-from vector has no promised content, and after AppendSamples the old samples may
      // still be there; the next run must start from an empty one.
      samples = {};
      pending = false;
    };
    while (parts.Step()) {
      // The rows are sorted, so a change of channel or record means the run before it is complete.
      // With (channel, record, part) rows (2,0,0), (2,0,1), (2,1,0), the third flushes the two
      // joined parts and starts over at part 0.
      if (parts.Int(0) != channel || parts.Int(1) != record) {
        flush();
        channel = parts.Int(0);
        record = parts.Int(1);
        next = 0;
        replaced = parts.Int(3) != 0;
        if (channel < 0 || channel >= recording.ChannelCount() || record < 0 ||
            record >= recording.RecordCount())
          Damaged("samples of a channel or record it does not have");
      }
      // Parts must run 0, 1, 2 without a gap, or later samples would move to earlier times. They
      // must also agree on the replaced flag, because the whole run is applied in one way.
      if (parts.Int(2) != next++ || (parts.Int(3) != 0) != replaced) Damaged("samples out of order");
      const std::vector<uint8_t> bytes = parts.Blob(4);
      if (bytes.size() % 4 != 0) Damaged("samples cut short");
      AppendSamples(bytes, samples);
      // Set for an empty blob too: a channel replaced by no samples has just that one row, and
      // flush must still act on it.
      pending = true;
    }
    // The last run has no row after it to set off its flush.
    flush();
  }

  void RestoreCalculations(RecordingDocument& document) {
    CalcEngine& engine = document.Engine();
    IChannelCalculationService& service = document.Object().Data();
    SqliteStatement calcs(db_, "SELECT calc, name, title, expression FROM calculations ORDER BY calc");
    while (calcs.Step()) {
      const std::string name = calcs.Text(1);
      // The count so far is the index the next calculation takes. If a row were missing, the ones
      // after it would move down, and module_calculations would point at the wrong ones.
      if (calcs.Int(0) != engine.CalculationCount()) Damaged("calculated channels out of order");
      try {
        // A calculated channel the module made empty (its expression comes later) stays empty.
        const std::string expression = calcs.Text(3);
        if (expression.empty())
          engine.AddEmptyCalculation(name);
        else
          engine.AddCalculation(name, expression);
      } catch (const std::exception& error) {
        throw KymoError("cannot open " + Quoted(path_) + ": calculated channel \"" + name +
                        "\": " + error.what());
      }
      const std::string title = calcs.Text(2);
      if (title == name) continue;
      IQMKString* from = MakeString(platform::Utf8ToUtf16(name));
      IQMKString* to = MakeString(platform::Utf8ToUtf16(title));
      const HRESULT hr = service.Rename(nullptr, from, to);
      // Both strings are released before hr is looked at, since Damaged throws and would leave
      // them behind.
      from->Release();
      to->Release();
      if (FAILED(hr)) Damaged("the title \"" + title + "\" of calculated channel \"" + name + "\"");
    }
    SqliteStatement links(db_,
                          "SELECT source_kind, source_index, target_kind, target_index, "
                          "link_type, reserved FROM display_links "
                          "ORDER BY source_kind, source_index, position");
    while (links.Step()) {
      // ChannelRef takes the index before the kind, while the query lists the kind first, so
      // column 1 comes before column 0. The target below is swapped in the same way: 3, then 2.
      const ChannelRef source{static_cast<uint32_t>(links.Int(1)),
                              static_cast<uint32_t>(links.Int(0))};
      const DisplayLinkRecord link{
          {static_cast<uint32_t>(links.Int(3)), static_cast<uint32_t>(links.Int(2))},
          static_cast<int32_t>(links.Int(4)), static_cast<int32_t>(links.Int(5))};
      // A link that fails costs only itself: it turns into a warning, and the rest of the document
      // still opens.
      if (FAILED(service.AddDisplayLink(nullptr, source, &link)))
        warnings_.push_back("a display link of calculated channel " + std::to_string(source.index) +
                            " could not be made again");
    }
    // Files written before modules' calculations were told apart have no such table: their
    // modules make a set of their own beside the restored one.
    if (!HasTable("module_calculations")) return;
    RecordingData::ModuleCalculations made;
    SqliteStatement rows(db_, "SELECT calc, requested_name FROM module_calculations ORDER BY calc");
    while (rows.Step()) {
      const int64_t calc = rows.Int(0);
      // Compared as a 64-bit value before the cast to int, so that a huge number cannot wrap round
      // to an index that exists.
      if (calc < 0 || calc >= engine.CalculationCount() || !engine.IsCalculation(static_cast<int>(calc)))
        Damaged("a module's calculated channel it does not have");
      made[static_cast<int>(calc)] =
          rows.IsNull(1) ? std::nullopt : std::optional<std::string>(rows.Text(1));
    }
    // The offer has to stand before OpenKymoFile attaches the module documents, which is when they
    // may start to ask for their calculations. It ends with WithdrawRestoredCalculations.
    document.Object().Data().OfferRestoredCalculations(made);
  }

  // RestoreChannelCalculations(): each saved computed channel's settings rebuilt by its
  // settings class and set up on a calculation of its class; what no loaded module can
  // rebuild is kept for the next save. Files written before computed channels were kept have
  // no such table.
  void RestoreChannelCalculations(RecordingDocument& document) {
    if (!HasTable("channel_calculations")) return;
    const ComPtr<IMsgIdService> ids = IdService();
    std::vector<RecordingDocument::SavedChannelCalculation> unclaimed;
    SqliteStatement rows(db_,
                         "SELECT channel, class_family, class_index, settings_family, "
                         "settings_index, settings FROM channel_calculations ORDER BY channel");
    while (rows.Step()) {
      RecordingDocument::SavedChannelCalculation saved;
      const int64_t channel = rows.Int(0);
      if (channel < 0 || channel >= document.TheRecording().ChannelCount())
        Damaged("a computed channel it does not have");
      saved.channel = static_cast<int>(channel);
      if (!ParseGuid(platform::Utf8ToUtf16(rows.Text(1)), saved.classFamily) ||
          !ParseGuid(platform::Utf8ToUtf16(rows.Text(3)), saved.settingsFamily) ||
          rows.Int(2) < 0 || rows.Int(2) > 0xFFFF || rows.Int(4) < 0 || rows.Int(4) > 0xFFFF)
        Damaged("the class of a computed channel's calculation");
      // Both numbers were checked above to lie between 0 and 65,535, so the narrowing loses
      // nothing.
      saved.classIndex = static_cast<uint16_t>(rows.Int(2));
      saved.settingsIndex = static_cast<uint16_t>(rows.Int(4));
      saved.settings = rows.Blob(5);
      const std::string which = "the calculation of channel " + std::to_string(channel + 1);
      const ComPtr<IZEBClassObject> settingsObject =
          zeb::FindClassObject(TypeIdOf(ids.Get(), saved.settingsFamily, saved.settingsIndex));
      const ComPtr<IZEBClassObject> calcObject =
          zeb::FindClassObject(TypeIdOf(ids.Get(), saved.classFamily, saved.classIndex));
      ComPtr<IPersistClassObject> settingsClass =
          settingsObject ? settingsObject.As<IPersistClassObject>() : nullptr;
      ComPtr<ICalculationClass> calcClass = calcObject ? calcObject.As<ICalculationClass>() : nullptr;
      // Both classes are needed: one reads the settings, the other makes the calculation. With
      // either missing, the entry goes on the unclaimed list just as it was read, and
      // WriteChannelCalculations stores it again unless the channel has a live calculation by
      // then.
      if (!settingsClass || !calcClass) {
        warnings_.push_back(which + " belongs to no loaded module; it is kept");
        unclaimed.push_back(std::move(saved));
        continue;
      }
      HRESULT hr = E_FAIL;
      try {
        ComPtr<HostBinStream> in = HostBinStream::Make(saved.settings);
        ComPtr<IPersistObject> settings;
        // The settings are read before the calculation is made, so settings that cannot be read do
        // not leave an instance without any on the channel.
        hr = settingsClass->CreateFromStream(in.Get(), settings.Out());
        ComPtr<IUnknown> made;
        if (SUCCEEDED(hr) && settings)
          hr = calcClass->CreateInstance(
              ChannelRef{static_cast<uint32_t>(channel), kChannelKindDocument},
              static_cast<IChannelContainer*>(&document.Object().Container()), made.Out());
        ComPtr<IChannelCalc> calculation = made ? made.As<IChannelCalc>() : nullptr;
        // A class may report success and still give no object. Without settings no instance is
        // made, and without an instance there is no calculation, so both cases end as E_FAIL and
        // in the warning below.
        if (SUCCEEDED(hr)) hr = calculation ? calculation->Setup(settings.Get(), kRebind) : E_FAIL;
      } catch (...) {
        hr = E_UNEXPECTED;
      }
      if (FAILED(hr))
        warnings_.push_back(which + " could not be made again (error " + HexCode(hr) + ")");
    }
    document.SetUnclaimedChannelCalculations(std::move(unclaimed));
  }

  // Asks the catalogue instead of trying the table, since preparing a SELECT on a table that does
  // not exist is an SQL error and would stop the opening of an older document.
  bool HasTable(const char* name) {
    SqliteStatement row(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    row.Bind(1, std::string_view(name));
    return row.Step();
  }

  // Only reads the blobs, keyed by class id text as WriteModuleStreams stored them. Handing them
  // out has to wait for HandStreams, once the module documents are attached.
  RecordingDocument::StreamMap ReadModuleStreams() {
    RecordingDocument::StreamMap streams;
    SqliteStatement rows(db_, "SELECT class_id, data FROM module_streams");
    while (rows.Step()) streams[rows.Text(0)] = rows.Blob(1);
    return streams;
  }

  // HandStreams(): every module document whose persist object has a stream here loads it; the
  // host keeps the object from then on. What no document took is kept as it came.
  void HandStreams(RecordingDocument& document, RecordingDocument::StreamMap streams) {
    for (IUnknown* module : document.ModuleDocuments()) {
      ComPtr<ICustomDocument> custom;
      if (FAILED(module->QueryInterface(ICustomDocument::kIid, custom.OutVoid())) || !custom)
        continue;
      int32_t value = 0;
      void* object = nullptr;
      // Only S_OK with an object counts: any other success code is taken to mean that this
      // document has nothing to load.
      if (custom->GetPersistObject(0, 2, &value, &object) != S_OK || !object) continue;
      auto* persist = static_cast<IPersistStreamInit*>(object);
      CLSID classId{};
      if (FAILED(persist->GetClassID(&classId))) continue;
      const std::string key = FormatGuidNarrow(classId);
      const auto found = streams.find(key);
      if (found == streams.end()) continue;
      ComPtr<IStream> stream =
          ComPtr<IStream>::Adopt(platform::CreateMemoryStream(std::move(found->second)));
      // Erased as soon as it is handed out, so what is left in the map at the end is exactly what
      // no document took. Should a second document have the same class id, it finds nothing here.
      streams.erase(found);
      HRESULT hr = E_FAIL;
      // Module code: nothing it throws may reach the host's caller.
      try {
        hr = persist->Load(stream.Get());
      } catch (...) {
        hr = E_UNEXPECTED;
      }
      if (FAILED(hr)) {
        warnings_.push_back("the settings of module document " + key +
                            " were not read whole (error " + HexCode(hr) + ")");
      }
      document.KeepLoadedPersistObject(module, persist);
    }
    for (const auto& [key, bytes] : streams)
      warnings_.push_back("the settings " + key + " belong to no loaded module; they are kept");
    // Comes after the loop above, which still needs the keys for its warnings. The next save
    // writes these streams back.
    document.SetUnclaimedStreams(std::move(streams));
  }

  // Moves the list out and leaves it empty, so a later call returns only what was added since.
  // OpenKymoFile calls it twice and joins the two lists.
  std::vector<std::string> TakeWarnings() { return std::move(warnings_); }

 private:
  // Finds the recording's file, makes sure it is the one the document was saved with, and only
  // then imports it. Missing, unreadable, changed and not importable each get a message of their
  // own.
  Recording ReadFile(const std::string& absolute, const std::string& relative,
                     const FileFingerprint& saved, double rateHz) {
    std::vector<std::string> candidates;
    std::error_code error;
    // The relative path is tried first, so a folder that was copied as a whole finds the recording
    // beside it, not the original. Opened from /data/a/run.kymo, ../raw/x.dat becomes
    // /data/raw/x.dat.
    if (!relative.empty())
      candidates.push_back((fs::absolute(path_, error).parent_path() / relative).lexically_normal().string());
    candidates.push_back(absolute);
    std::string found;
    for (const std::string& candidate : candidates) {
      // With an error_code this does not throw: a place that cannot be examined counts as no file,
      // and the next candidate gets its turn.
      if (fs::is_regular_file(candidate, error)) {
        found = candidate;
        break;
      }
    }
    if (found.empty()) {
      std::string looked;
      for (const std::string& candidate : candidates)
        looked += (looked.empty() ? "" : " and ") + Quoted(candidate);
      throw KymoError("cannot open " + Quoted(path_) + ": the recording's file " +
                      Quoted(absolute) + " is missing (looked for " + looked + ")");
    }
    const std::optional<FileFingerprint> now = FingerprintOf(found);
    if (!now) {
      throw KymoError("cannot open " + Quoted(path_) + ": the recording's file " + Quoted(found) +
                      " cannot be read");
    }
    // The overlay belongs to the samples as they were, so a changed file is refused outright. The
    // message names the sizes if they differ; a file of the same length is reported by its first
    // bytes.
    if (*now != saved) {
      const std::string how =
          now->size != saved.size
              ? "its size was " + std::to_string(saved.size) + " bytes, now " +
                    std::to_string(now->size)
              : std::string("its first bytes differ");
      throw KymoError("cannot open " + Quoted(path_) + ": the recording's file " + Quoted(found) +
                      " has changed since the document was saved (" + how + ")");
    }
    // The importer is given the rate stored with the source, so that the file is read with the
    // same setting as before.
    ImportOptions options;
    options.rateHz = rateHz;
    try {
      return LoadRecording(found, options);
    } catch (const std::exception& failure) {
      throw KymoError("cannot open " + Quoted(path_) + ": " + failure.what());
    }
  }

  const std::string& path_;
  SqliteDatabase& db_;
  // Troubles that do not stop the opening. They go to the caller with the document; what must stop
  // it is thrown as a KymoError.
  std::vector<std::string> warnings_;
};

}  // namespace

void SaveKymoFile(RecordingDocument& document, const std::string& path) {
  // The document names its recording's file: written over it, it would name nothing.
  const RecordingSource& source = document.TheRecording().Source();
  std::error_code error;
  // equivalent() compares the files themselves, so another spelling of the path or a link to the
  // recording is caught too. With an error_code it returns false where a file is missing, so
  // saving under a new name passes.
  if (source.kind == RecordingSource::Kind::kFile && fs::equivalent(path, source.path, error))
    throw KymoError("cannot save " + Quoted(path) + ": it is the recording's own file");
  platform::AtomicFile file(path);
  if (file.Failed()) throw KymoError(file.Message());
  if (file.TemporaryPath().empty())
    throw KymoError("cannot write " + Quoted(path) + ": a document needs a regular file");
  try {
    // The database goes into the helper's temporary file, which exists and is empty: SQLite
    // takes it as a new database. The helper syncs it when it commits, and a failed or
    // interrupted save leaves only the temporary file, so SQLite keeps no journal.
    SqliteDatabase db(file.TemporaryPath(), SQLITE_OPEN_READWRITE, "cannot write");
    // Everything up to the COMMIT is one transaction. Without the BEGIN, SQLite would make each
    // insert a transaction of its own.
    db.Exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
    KymoWriter(document, path, db).Write();
    db.Exec("COMMIT");
    // Closed before the file is committed, so that SQLite no longer has it open when it moves into
    // place.
    db.Close();
  } catch (const SqliteError& error) {
    // Named after the document, not the temporary file.
    std::string message = error.what();
    // The path is replaced together with its quotes, hence the 2: a temporary path of 20
    // characters takes up 22 in the message. A message that does not contain it goes on unchanged.
    const size_t at = message.find(Quoted(file.TemporaryPath()));
    if (at != std::string::npos) message.replace(at, file.TemporaryPath().size() + 2, Quoted(path));
    throw KymoError(message);
  }
  if (!file.Commit()) throw KymoError(file.Message());
  // The objects clear their dirty flags only while they save: once the file is in place they
  // save once more, into nothing kept.
  for (IPersistStreamInit* object : document.PersistObjects()) {
    // S_OK means dirty. A clean object answers S_FALSE, which is a success code too, so SUCCEEDED
    // could not tell them apart.
    if (object->IsDirty() != S_OK) continue;
    ComPtr<IStream> scratch = ComPtr<IStream>::Adopt(platform::CreateMemoryStream());
    // TRUE asks the object to clear its dirty flag. The result is not looked at, because the file
    // in place already holds what the first save wrote.
    object->Save(scratch.Get(), TRUE);
  }
}

// The format, the source and the overlay are read before the document is made, so damage there
// ends the opening before any module document is attached. An SqliteError from any step reaches
// the caller as a KymoError.
KymoOpened OpenKymoFile(const std::string& path) {
  try {
    SqliteDatabase db(path, SQLITE_OPEN_READONLY, "cannot open");
    KymoReader reader(path, db);
    reader.CheckFormat();
    Recording recording = reader.ReadSource();
    reader.ApplyOverlay(recording);
    RecordingDocument::StreamMap streams = reader.ReadModuleStreams();
    ComPtr<RecordingDocument> document = RecordingDocument::Make(std::move(recording));
    // The module documents hold the recording document: on any failure from here on they
    // close before it goes.
    struct CloseOnFailure {
      // A plain pointer is enough: the guard is declared after the ComPtr and so is destroyed
      // before it, while the document still exists.
      RecordingDocument* document;
      ~CloseOnFailure() {
        if (document) document->CloseModuleDocuments();
      }
    } guard{document.Get()};
    reader.RestoreCalculations(*document.Get());
    // Told they are loaded only once their streams are in, below.
    document->AttachModuleDocuments(false);
    reader.HandStreams(*document.Get(), std::move(streams));
    // Takes the warnings gathered so far; those of the computed channels can only come later and
    // are added below.
    KymoOpened opened{document, reader.TakeWarnings()};
    for (IUnknown* module : document->ModuleDocuments()) {
      ComPtr<ICustomDocument> custom;
      if (FAILED(module->QueryInterface(ICustomDocument::kIid, custom.OutVoid())) || !custom)
        continue;
      HRESULT hr = E_FAIL;
      try {
        hr = custom->OnDocumentLoaded();
      } catch (...) {
        hr = E_UNEXPECTED;
      }
      // A module that fails here costs a warning, not the document, and the modules after it are
      // still told.
      if (FAILED(hr))
        opened.warnings.push_back("a module document refused the loaded document (error " +
                                  HexCode(hr) + ")");
    }
    // Their units are made again: the computed channels find them.
    reader.RestoreChannelCalculations(*document.Get());
    for (std::string& warning : reader.TakeWarnings()) opened.warnings.push_back(std::move(warning));
    // Loaded and told: now the documents may register and restore what they loaded.
    document->AnnounceReady();
    // Comes after AnnounceReady, so that modules which make their calculations only when told they
    // are ready can still get the restored ones.
    document->Object().Data().WithdrawRestoredCalculations();
    // Nothing is left that should close the modules: with the pointer still set, the guard would
    // close them on this successful return as well.
    guard.document = nullptr;
    return opened;
  } catch (const SqliteError& error) {
    throw KymoError(error.what());
  }
}

}  // namespace Kymora
