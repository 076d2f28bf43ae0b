// The event sources of the module's PSTH and Cross-correlation views, chosen as a person
// chooses them: the view opened through the framework over the document, its paging command
// (tool-bar button 1014) sent, and the paging dialog it runs answered by the UI script: in the
// PSTH's "Stimulus events" with the named stimulus channel, in the Cross-correlation's the
// named reference source. The dialog's OK detects the analysed channel again. kymora analyze
// --views --stimulus NAME --reference NAME calls it before writing the views.
//
//   Kymora::ViewSourceOptions options{.stimulus = u"Stimulus", .reference = u"Neuvane (Unit 1)"};
//   const Kymora::ViewSourceReport report = Kymora::ChooseViewSources(*document, options);
#pragma once

#include <optional>
#include <string>

#include "host/recording_document.h"

namespace Kymora {

struct ViewSourceOptions {
  std::optional<std::u16string> stimulus;   // a name the PSTH's paging dialog lists
  std::optional<std::u16string> reference;  // a name the Cross-correlation's dialog lists
};

struct ViewSourceReport {
  std::string error;  // the first failure; empty when every source was chosen
  bool Ok() const { return error.empty(); }
};

// ChooseViewSources(): each source given, chosen in its view's paging dialog. A name the
// dialog does not list (compared exactly) is an error that names the ones it lists; the dialog
// is then cancelled and nothing changes.
ViewSourceReport ChooseViewSources(RecordingDocument& document, const ViewSourceOptions& options);

}  // namespace Kymora
