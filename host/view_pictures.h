// The module's analysis views as files: for an analysed recording document, each view class a
// module registered is opened through the framework, painted on screen and written into a
// folder as NAME.png (the window as painted), NAME.svg (the enhanced metafile of its copy),
// NAME.pdf (its print, through the host's print service) and, for views whose copy carries
// text, NAME.txt (that text, UTF-8). kymora analyze --views calls it.
//
//   Kymora::ViewPictureOptions options{.folder = "out"};
//   const Kymora::ViewPictureReport report = Kymora::WriteViewPictures(*document, options);
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/recording_document.h"

namespace Kymora {

struct ViewPictureOptions {
  std::string folder;  // made when missing
  std::string view;    // a view's file name (such as "amplitude"); empty: every view
  int width = 800;     // the view's client area, pixels
  int height = 500;
  // The host's view settings every view starts with; unset: the host's own.
  std::optional<double> binWidth;
  std::optional<int> pagingMode;
  std::optional<int> blocksPerPage;
  std::optional<double> fixedDuration;
  std::optional<int> sweepsPerPage;
  std::optional<int> statisticsFlags;
  // Called with a view's file name once it is open, before it is written: what the module's
  // own command for that view does besides opening it (the Rate Meter's analyses the channel
  // again, which is all that feeds it).
  std::function<void(const std::string& fileName)> opened;
};

struct ViewPictureReport {
  std::vector<std::string> written;  // the files, in the order written
  std::vector<std::string> views;    // the views' file names, in the order opened
  std::string error;                 // the first failure; empty when every file was written
  bool Ok() const { return error.empty(); }
};

// ViewFileName(): the file name of a view class by its name ("Amplitude Histogram View" is
// "amplitude"); another name in lower case, its letters and digits only.
std::string ViewFileName(const std::u16string& viewClassName);

// WriteViewPictures(): every view class of the analysis views' category (or the one named)
// opened over the document's module documents one after the other and written as above; the
// copy and the print only when the view enables the host's Copy and Print commands.
// The window layer draws into pixels for it; a default printer is named in the profile when
// none is, since the views print only to a printer.
ViewPictureReport WriteViewPictures(RecordingDocument& document, const ViewPictureOptions& options);

}  // namespace Kymora
