// Queens: markers the user drags inside a plot. Each keeps an anchor (where the last drag left
// it) and a position (which follows the mouse during a drag) in data units, and reports its
// moves through its own message sender (queen_messages.h). QueenBlob is a point with a square
// handle, QueenLineH a horizontal line with a label (the Discriminator's threshold), QueenFreeHand
// a lasso (its contour tool) and SelectionQueen a band of whole bins (every histogram pane's
// selection). The queen controller (queen_controller.h) stacks them and runs the drags.
//
//   MGraph1::SelectionQueen band;
//   band.SetPlotter(&binPlotter);
//   band.SetGridOrigin(gridStart);    // the bins the pane counts
//   band.AddReceiver(&pane);          // MessageQueenChanged, MessageQueenTrackEnd
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "graph/graph_drawer.h"
#include "graph/message_system.h"

namespace MGraph1 {

class BinPlotter;
class Queen;

// QueenConstraint: one limit on a queen's own position, or one rule by which another queen's
// move moves it.
struct QueenConstraint {
  // Bits for a candidate position (x, y).
  enum Flags : int {
    RaiseX = 0x1,  // x raised to value when below it
    RaiseY = 0x2,
    LowerX = 0x4,  // x lowered to value when above it
    LowerY = 0x8,
    FollowSmallerX = 0x10,  // positionX takes x only when x is smaller
    FollowSmallerY = 0x20,
    FollowLargerX = 0x40,
    FollowLargerY = 0x80,
    XFromMovingY = 0x100,  // links only: positionX takes the moving queen's y
    YFromMovingX = 0x200,
    XFromMovingX = 0x400,
    YFromMovingY = 0x800,
    RaiseToOtherX = 0x1000,  // positionX raised to the other queen's positionX
    LowerToOtherX = 0x2000,
    RaiseToOtherY = 0x4000,
    LowerToOtherY = 0x8000,
  };
  Queen* other = nullptr;
  double value = 0.0;
  int flags = 0;
};

class Queen : public GraphDrawer, public MessSys::MessageSender {
 public:
  explicit Queen(int id) : queenId(id) {}

  // HitDistance(): squared pixels from (x, y), given from the plot rectangle's top-left corner.
  virtual double HitDistance(int x, int y) = 0;  // 20
  virtual void DrawAnchor(HDC /*dc*/, HDC /*attributeDc*/, const TRect& /*plotRect*/,
                          TRect& /*clipRect*/) {}                           // 21
  virtual void OnTrackBegin() {}                                            // 22
  virtual void OnTrackMove() {}                                             // 23
  virtual void OnTrackEnd(double /*oldAnchorX*/, double /*oldAnchorY*/) {}  // 24
  // UpdateFont(): the label font made again for dc (printing passes the printer DC).
  virtual void UpdateFont(HDC /*dc*/) {}  // 25

  // ApplyConstraints(): every bit of every constraint, in list order, on the candidate (x, y)
  // and on the queen's position; whether anything changed.
  bool ApplyConstraints(double& x, double& y);
  // ApplyLinks(): the clamping bits of every link, and the other bits of the links to moving,
  // with (x, y) the moving queen's position; whether anything changed.
  bool ApplyLinks(Queen* moving, double& x, double& y);
  // EndTrack(): the release at (x, y) in data units: anchor = position for the moving queen
  // and for those its links moved, MessageQueenTrackEnd when the queen moved, then OnTrackEnd.
  void EndTrack(Queen* moving, double x, double y);
  // SendChanged(): MessageQueenChanged with the anchor and the position.
  void SendChanged();

  int queenId;
  std::vector<QueenConstraint> constraints;
  std::vector<QueenConstraint> links;
  // The drawer gives every added queen the controller's value.
  int labelPointSize = 8;
  double anchorX = 0.0;
  double anchorY = 0.0;
  double positionX = 0.0;
  double positionY = 0.0;
  // The anchor minus the press point, in data units.
  double dragOffsetX = 0.0;
  double dragOffsetY = 0.0;
  COLORREF colour = RGB(0, 0, 0);
  COLORREF anchorColour = RGB(128, 128, 128);
  // A link moved the queen during the current drag.
  bool changed = false;
  bool tracking = false;
  // Disabled queens cannot be grabbed.
  bool enabled = true;

 protected:
  // The pixel of a data value from the plot's left or top edge (origin); false without the
  // transform.
  bool PixelX(double value, int origin, int& out) const;
  bool PixelY(double value, int origin, int& out) const;
};

// QueenBlob: a point with an 11 × 11 handle at the anchor and one at the position.
class QueenBlob : public Queen {
 public:
  QueenBlob();
  // HitDistance(): squared pixel distance from the anchor.
  double HitDistance(int x, int y) override;
  void Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) override;

  std::u16string label;
};

// QueenLineH: a horizontal line across the plot with its label on top, 2 pixels from the left.
class QueenLineH : public QueenBlob {
 public:
  // The label font is made for the screen at labelPointSize points.
  QueenLineH();
  ~QueenLineH() override;
  // HitDistance(): squared vertical pixel distance from the anchor's row.
  double HitDistance(int x, int y) override;
  void Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) override;
  void DrawAnchor(HDC dc, HDC attributeDc, const TRect& plotRect, TRect& clipRect) override;
  void UpdateFont(HDC dc) override;

  HFONT labelFont = nullptr;
};

// SelectionQueen: a band of whole bins from the press to the mouse, drawn inverted
// (R2_NOTXORPEN), so that drawing it twice restores the picture. It takes every press in its
// plot.
class SelectionQueen : public QueenBlob {
 public:
  double HitDistance(int, int) override { return 0.0; }
  void Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) override;
  void OnTrackBegin() override;
  void OnTrackMove() override;

  // SetPlotter(): the plotter whose bin size the band snaps to; without one the band is
  // neither snapped nor drawn.
  void SetPlotter(BinPlotter* value) { plotter = value; }
  // SetGridOrigin(): the x of a bin edge the band snaps to, such as the first bin its owner
  // counts; until it is set, the queen's domainMin.
  void SetGridOrigin(double x) { gridOrigin_ = x; }
  // SnapToBins(): bandStart and bandEnd on whole bins covering both ends of the drag.
  void SnapToBins();

  BinPlotter* plotter = nullptr;
  // Where the drag began; positionX is the moving end.
  double startX = 0.0;
  double bandStart = 0.0;
  double bandEnd = 0.0;  // exclusive
  // The drag moved away from startX.
  bool hasSelection = false;

 private:
  std::optional<double> gridOrigin_;
};

// QueenFreeHand: the lasso, a polygon in data units recorded from the press on; drawn open
// while dragging and closed after the release.
class QueenFreeHand : public Queen {
 public:
  QueenFreeHand() : Queen(2) {}
  // HitDistance(): two pixels anywhere, so it takes a press no closer queen wants.
  double HitDistance(int, int) override { return 4.0; }
  // Draw(): leaves the DC without a clip region.
  void Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) override;
  void OnTrackBegin() override;
  void OnTrackMove() override;

  double lastX = 0.0;
  double lastY = 0.0;
  std::vector<double> pointsX;
  std::vector<double> pointsY;
};

}  // namespace MGraph1
