// QueenController: the queens of one two-dimensional drawer in their stacking order. It draws
// them, finds the queen under the mouse and runs the drags: the drawer calls BeginTrack on a
// press inside the plot, TrackMove on each move while a queen is active and EndTrack at the
// release; the queens report their moves on their own senders, the controller the press and the
// end on its sender.
//
//   controller.AddQueen(&band, /*owned=*/false);
//   if (controller.BeginTrack(x, y, plot)) SetCapture(window);
//   if (controller.TrackMove(x, y, plot)) Invalidate();
//   controller.EndTrack(x, y, plot);
#pragma once

#include <cfloat>
#include <utility>
#include <vector>

#include "graph/graph_drawer.h"
#include "graph/message_system.h"
#include "graph/queen.h"

namespace MGraph1 {

class QueenController : public GraphDrawer, public MessSys::MessageSender {
 public:
  QueenController() = default;
  // Deletes the queens added as owned.
  ~QueenController() override;

  // Draw(): every visible queen's anchor from the bottom of the stack up, then every visible
  // queen with its chain and overlay, again from the bottom up.
  void Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) override;
  // The queens in the stack get the controller's new interval.
  void OnDomainChanged() override;
  void OnRangeChanged() override;

  // AddQueen(): the queen gets the controller's intervals, transforms, pixel size and
  // labelPointSize, is made visible and goes on top of the stack; false for null.
  bool AddQueen(Queen* queen, bool owned);
  // HitTest(): the visible, enabled queen nearest (x, y), given from the plot's top-left corner,
  // the higher one on a tie; true when it lies closer than maxHitDistance. index is its place in
  // zOrder.
  bool HitTest(double x, double y, double& best, int& index, Queen*& queen);
  // BeginTrack(): a press at client (x, y): MessageQueenControllerTrackBegin, then the queen
  // under it goes on top and every queen starts tracking. Whether a queen was grabbed.
  bool BeginTrack(int x, int y, const TRect& plotRect);
  // TrackMove(): the drag step for the mouse at client (x, y), clamped into the plot: the active
  // queen follows it, the others as their links say. Whether any queen moved.
  bool TrackMove(int x, int y, const TRect& plotRect);
  // EndTrack(): the release at client (x, y), clamped into the plot: every queen ends its drag,
  // then MessageQueenControllerTrackEnd. Nothing without an active queen.
  void EndTrack(int x, int y, const TRect& plotRect);
  // DataPosition(): the data position of client pixel (x, y); false without the transforms.
  bool DataPosition(int x, int y, const TRect& plotRect, double& dataX, double& dataY) const;

  Queen* active = nullptr;
  // Index 0 on top.
  std::vector<Queen*> zOrder;
  // Every queen added, with whether the controller deletes it.
  std::vector<std::pair<Queen*, bool>> queens;
  int labelPointSize = 8;
  // A press grabs a queen only closer than this, in squared pixels.
  double maxHitDistance = DBL_MAX;

 private:
  // The client point clamped into the plot, as data.
  bool ClampedPosition(int x, int y, const TRect& plotRect, double& dataX, double& dataY) const;
};

}  // namespace MGraph1
