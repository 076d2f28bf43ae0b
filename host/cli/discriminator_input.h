// Units made in the module's Discriminator as a person makes them, for `kymora analyze
// --contour` and `--template`: the Discriminator opened through the document's command and
// worked by synthetic mouse input only: a lasso dragged through the points in the scatter plot,
// or a click on a spike's point, then a click on Add Unit. The points are placed through the
// host's own axis controls beside the scatter plot, which know the scales it shows.
//
//   DiscriminatorInput input(session, channel);
//   input.DrawContour(ParseContour("0.2:0.001,1.5:0.001,1.5:0.01"));
//   input.TakeTemplate(12);
#pragma once

#include <string>
#include <vector>

#include "host/cli/analysis_session.h"
#include "platform/win32/window.h"
#include "sdk/axis.h"

namespace kymora_cli {

// ContourPoint: a width in ms and a height in the channel's values (as --threshold takes
// them and spikes.csv gives them).
struct ContourPoint {
  double widthMs = 0.0;
  double height = 0.0;
};

// UnitDrawing: one unit to make, as typed: a contour or a template of spike number `spike`
// (from 1, in the order of spikes.csv).
struct UnitDrawing {
  bool contour = true;
  std::vector<ContourPoint> points;
  int spike = 0;
  std::string text;
};

// ParseContour(): "W:H,W:H,..." of at least three points; throws UsageError naming --contour.
std::vector<ContourPoint> ParseContour(const std::string& text);

class DiscriminatorInput {
 public:
  // The view's client area while it is worked, in pixels: large, so that spikes close together
  // fall on pixels of their own.
  static constexpr int kWidth = 1600;
  static constexpr int kHeight = 1000;

  // Opens the Discriminator over the session's document (whose current channel is the one
  // analysed, from 1) and shows it; throws when the module opens none.
  DiscriminatorInput(AnalysisSession& session, int channel, double threshold);
  // Closes the view.
  ~DiscriminatorInput();
  DiscriminatorInput(const DiscriminatorInput&) = delete;
  DiscriminatorInput& operator=(const DiscriminatorInput&) = delete;

  // DrawContour(): the lasso through the points (started at the first point that lies more
  // than 2 pixels from the threshold line, so that the press does not take the line), then Add
  // Unit. Throws UsageError for a point outside the plot, and std::runtime_error when no unit
  // came of it.
  void DrawContour(const std::vector<ContourPoint>& points, const std::string& text);
  // TakeTemplate(): a click on spike n's point (n from 1), then Add Unit: a template unit of
  // the spike the click selects, the one nearest the point. Throws UsageError for a spike
  // that is not there.
  void TakeTemplate(int spike);

 private:
  // The scatter plot's graph window and where a value pair lies in it.
  struct Placement {
    HWND graph = nullptr;
    RECT plot{};  // inside the graph window: the pixels a press can reach
    AxisTransform x;
    AxisTransform y;
  };
  Placement Place() const;
  static POINT PixelOf(const Placement& place, double widthMs, double height);
  static bool Inside(const Placement& place, POINT p);
  void PressAddUnit();
  int UnitCount() const;

  AnalysisSession& session_;
  int channel_;
  double threshold_;
  IUnknown* document_ = nullptr;  // the session's analysis document
  HWND view_ = nullptr;
};

// MakeUnits(): every drawing in order, in one Discriminator.
void MakeUnits(AnalysisSession& session, int channel, double threshold,
               const std::vector<UnitDrawing>& drawings);

}  // namespace kymora_cli
