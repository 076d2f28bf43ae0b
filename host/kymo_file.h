// The saved host document (.kymo): one SQLite file that names the recording's samples instead
// of copying them (the file with its path, relative to the .kymo where it can be, its size and
// header checksum; or the synthetic recording's options), and holds the host's overlay of
// replaced and added samples, channels and records, the calculated channels with their display
// links (and which of them modules made, so that a module making its calculations again after
// the opening gets these back), the calculations that compute recorded channels (each by its
// class and its settings, saved by the settings and rebuilt by their class from the stream),
// and every module document's settings stream keyed by its persist class id. A save
// writes a new database beside the old file in one transaction and puts it in place only when
// complete (platform/win32/atomic_file.h): a failed or interrupted save leaves the old file.
//
//   Kymora::SaveKymoFile(*document, "session.kymo");
//   Kymora::KymoOpened opened = Kymora::OpenKymoFile("session.kymo");
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "host/recording_document.h"

namespace Kymora {

// The format this host writes into its "kymo" table, and the newest it reads.
inline constexpr int kKymoFormatVersion = 1;

// KymoError: why a document could not be saved or opened, as one line naming the file.
class KymoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// SaveKymoFile(): the document into path. Every persist object the document holds saves its
// stream (handed over by its module document, or loaded into when the file was opened);
// streams no module document took are saved as they came. Throws KymoError when anything
// fails (a persist object's failure included); path is then as it was. Once the file is in
// place the persist objects are saved again with their dirty flags cleared.
void SaveKymoFile(RecordingDocument& document, const std::string& path);

struct KymoOpened {
  ComPtr<RecordingDocument> document;
  // What did not come back whole but did not stop the opening (a module's stream it refused).
  std::vector<std::string> warnings;
};

// OpenKymoFile(): the recording document of a saved file: the recording read from its source
// again and the overlay applied, the calculated channels made again (their functions must be
// registered, the modules loaded), a module document per registered document class attached,
// each handed its stream through Load, then told that the document is loaded and that it is
// ready (the ready message, after which a module restores what it loaded). Until then the
// calculated channels its modules had made are offered back to them
// (RecordingData::OfferRestoredCalculations). Throws
// KymoError for a file that is no document, is damaged, is of a later format, or whose
// recording's file is missing or changed.
KymoOpened OpenKymoFile(const std::string& path);

}  // namespace Kymora
