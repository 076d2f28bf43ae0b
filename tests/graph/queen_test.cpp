// The queens and their controller: grabbing, the drag protocol and its messages, constraints
// and links, and how each queen draws.
#include "graph/queen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "graph/bin_plotter.h"
#include "graph/queen_controller.h"
#include "graph/queen_messages.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"
#include "tests/graph/image_pixels.h"

namespace {

using Lines = std::vector<std::string>;
using MGraph1::Queen;
using MGraph1::QueenConstraint;
using MGraph1::QueenController;

// Default stream output keeps six significant digits, so a position that comes out a hair off 6
// after the pixel conversions still prints as "6"; std::to_string would give "6.000000".
std::string Num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Every drag message, as text: "changed 1 a(5,5) p(6,5)", "begin 0".
class DragLog : public MessSys::MessageReceiver {
 public:
  // A track end also passes the first cast, so that branch tells the two kinds apart with a second
  // cast; a later branch for the end would not be reached. The two controller messages are logged
  // with their reserved number instead of a position.
  bool OnMessage(const MessSys::Message* message) override {
    if (const auto* m = dynamic_cast<const MGraph1::MessageTrackMessage*>(message)) {
      // Each pair comes twice.
      EXPECT_EQ(m->anchorX, m->anchorX2);
      EXPECT_EQ(m->anchorY, m->anchorY2);
      EXPECT_EQ(m->positionX, m->positionX2);
      EXPECT_EQ(m->positionY, m->positionY2);
      const char* kind =
          dynamic_cast<const MGraph1::MessageQueenTrackEnd*>(message) ? "trackend " : "changed ";
      lines.push_back(kind + std::to_string(m->queenId) + " a(" + Num(m->anchorX) + "," +
                      Num(m->anchorY) + ") p(" + Num(m->positionX) + "," + Num(m->positionY) + ")");
    } else if (const auto* b =
                   dynamic_cast<const MGraph1::MessageQueenControllerTrackBegin*>(message)) {
      lines.push_back("begin " + std::to_string(b->reserved));
    } else if (const auto* e =
                   dynamic_cast<const MGraph1::MessageQueenControllerTrackEnd*>(message)) {
      lines.push_back("end " + std::to_string(e->reserved));
    }
    return true;
  }
  Lines lines;
};

// The plot (10, 20, 110, 120): x maps to column 10 + 10 x, y to row 120 − 10 y. The controller
// logs its messages and those of every queen added through Add.
struct Fixture {
  // The controller is given the addresses of the two transforms and the log, all members of this
  // object, so a Fixture must stay where it was built.
  Fixture() {
    controller.domainPixelTransform = &xt;
    controller.rangePixelTransform = &yt;
    controller.SetDomain(0, 10);
    controller.SetRange(0, 10);
    controller.AddReceiver(&log);
  }
  // The queens go first, with their senders.
  ~Fixture() { DeleteDC(dc); }
  template <class Q>
  Q& Add(Q& queen) {
    // False leaves ownership with the test: the queens are locals there, and deleting one would
    // free memory that is not on the heap.
    controller.AddQueen(&queen, false);
    queen.AddReceiver(&log);
    return queen;
  }
  // Column(5) is 60 and Row(5) is 70, numbers that recur in the tests. Rounding keeps a product
  // such as 10 * x from losing a pixel when it falls just short of a whole number.
  static int Column(double x) { return 10 + static_cast<int>(std::lround(10 * x)); }
  static int Row(double y) { return 120 - static_cast<int>(std::lround(10 * y)); }
  bool Press(int x, int y) { return controller.BeginTrack(x, y, kPlot); }
  Lines Draw(MGraph1::GraphDrawer& drawer) {
    platform::ClearRecording(dc);
    TRect plot = kPlot, clip = kPlot;
    drawer.Draw(dc, dc, plot, clip);
    return platform::RecordedLines(dc);
  }
  // The right and bottom edges lie outside: the last column is 109 and the last row 119, with 10
  // pixels to a unit on both axes.
  static constexpr TRect kPlot{10, 20, 110, 120};
  MGraph1::AxisTransform xt{10.0, 0.0};
  MGraph1::AxisTransform yt{-10.0, -10.0};
  HDC dc = platform::CreateRecordingDC(200, 200);
  QueenController controller;
  DragLog log;
};

// Sets anchor and position together, as for a queen at rest. A test that then changes positionX or
// positionY alone gets a queen in mid-drag, with its anchor left behind.
void Place(Queen& q, double x, double y) {
  q.anchorX = q.positionX = x;
  q.anchorY = q.positionY = y;
}

TEST(QueenController, GrabbingEdgeCases) {
  {
    // Equal distances: the queen higher in the stack is grabbed and goes to the top.
    Fixture f;
    MGraph1::QueenBlob low, high, top;
    Place(f.Add(low), 4, 5);
    Place(f.Add(high), 6, 5);
    Place(f.Add(top), 1, 1);
    top.enabled = false;
    ASSERT_TRUE(f.Press(Fixture::Column(5), Fixture::Row(5)));
    EXPECT_EQ(f.controller.active, &high);
    // zOrder runs from the top down: {top, high, low} before the press. High moves to the front,
    // past the disabled queen, and the others keep their order.
    EXPECT_EQ(f.controller.zOrder, (std::vector<Queen*>{&high, &top, &low}));
  }
  struct Case {
    const char* name;
    double maxHit;
    int pressRow;  // the line lies on row 70
    bool lasso;    // a lasso on top of the line
    const char* grabbed;
  };
  // The limit is compared with the squared distance and must be larger: 9 pixels give 81 < 100,
  // but 10 give 100 and miss. The lasso, being on top, wins against a line at 2 pixels (4) and
  // loses at 1, so its own distance lies above 1 and is no more than 4.
  const Case kCases[] = {
      {"9 pixels below the line, limit 100", 100, 79, false, "line"},
      {"10 pixels: not below the limit", 100, 80, false, "none"},
      {"9 pixels above", 100, 61, false, "line"},
      {"no limit: any distance", DBL_MAX, 200, false, "line"},
      {"the lasso against a line 2 pixels away", DBL_MAX, 72, true, "lasso"},
      {"the lasso against a line 3 pixels away", DBL_MAX, 67, true, "lasso"},
      {"a line 1 pixel away wins over the lasso", DBL_MAX, 71, true, "line"},
      {"on the line", DBL_MAX, 70, true, "line"},
  };
  for (const Case& c : kCases) {
    Fixture f;
    MGraph1::QueenLineH line;
    MGraph1::QueenFreeHand lasso;
    // The line's own point is at column 40 and the press at column 30. Counting that gap too would
    // give 100 + 81 = 181 and miss the limit of 100, so for a line the rows alone count.
    Place(f.Add(line), 3, 5);
    if (c.lasso) f.Add(lasso);
    f.controller.maxHitDistance = c.maxHit;
    f.Press(30, c.pressRow);
    const Queen* active = f.controller.active;
    const std::string grabbed = active == &line ? "line" : active == &lasso ? "lasso" : "none";
    EXPECT_EQ(grabbed, c.grabbed) << c.name;
  }
  {
    // Hidden and disabled queens are passed over; a press that grabs nothing still tells the
    // controller's receivers, and no end follows.
    Fixture f;
    MGraph1::QueenBlob hidden, disabled;
    f.Add(hidden).visible = false;
    f.Add(disabled).enabled = false;
    EXPECT_FALSE(f.Press(Fixture::Column(5), Fixture::Row(5)));
    f.controller.EndTrack(0, 0, Fixture::kPlot);
    EXPECT_EQ(f.log.lines, Lines{"begin 0"});
    // Stale values on purpose: a search that finds nothing must reset best and queen rather than
    // leave them as they were.
    double best = -1;
    int index = 7;
    Queen* queen = &hidden;
    EXPECT_FALSE(f.controller.HitTest(1, 1, best, index, queen));
    EXPECT_EQ(queen, nullptr);
    EXPECT_EQ(best, 0.0);
  }
  {
    // Without transforms no drag starts.
    Fixture f;
    MGraph1::QueenBlob blob;
    f.Add(blob);
    f.controller.rangePixelTransform = nullptr;
    EXPECT_FALSE(f.Press(Fixture::Column(5), Fixture::Row(5)));
  }
}

TEST(QueenController, APressMovesAndAReleaseSendTheirMessagesInOrder) {
  Fixture f;
  MGraph1::QueenBlob blob, other;
  Place(f.Add(other), 1, 1);
  Place(f.Add(blob), 5, 5);
  // Pressed 1 pixel right of the anchor: the offset keeps the handle where it was grabbed.
  ASSERT_TRUE(f.Press(61, 70));
  EXPECT_TRUE(blob.tracking);
  EXPECT_TRUE(other.tracking);
  // Column 61 is x = 5.1, so the offset is 5 - 5.1 = -0.1. It is added to the later pointer
  // positions: column 71 is 6.1 and puts the blob at 6.
  EXPECT_NEAR(blob.dragOffsetX, -0.1, 1e-9);
  EXPECT_TRUE(f.controller.TrackMove(71, 70, Fixture::kPlot));
  EXPECT_FALSE(f.controller.TrackMove(71, 70, Fixture::kPlot)) << "not moved";
  // Far outside: clamped to the last column and the top row.
  EXPECT_TRUE(f.controller.TrackMove(500, -40, Fixture::kPlot));
  // Column 500 is clamped to 109, which is 9.9, and the offset makes it 9.8; row -40 becomes row
  // 20, y = 10. The release sends a trackend in place of a changed message.
  f.controller.EndTrack(500, -40, Fixture::kPlot);
  EXPECT_EQ(f.controller.active, nullptr);
  EXPECT_FALSE(blob.tracking);
  EXPECT_FALSE(other.tracking);
  // During the drag the messages carry the old anchor (5,5); by the trackend the anchor has moved
  // to the new place. The unmoved queen sends nothing, though its tracking flag was up as well.
  EXPECT_EQ(f.log.lines, (Lines{
                             "begin 0",
                             "changed 1 a(5,5) p(6,5)",
                             "changed 1 a(5,5) p(9.8,10)",
                             "trackend 1 a(9.8,10) p(9.8,10)",
                             "end 0",
                         }));
  EXPECT_DOUBLE_EQ(blob.anchorX, 9.8);
  EXPECT_EQ(other.anchorX, 1) << "a queen nothing moved keeps its place";
}

TEST(Queen, ConstraintBits) {
  struct Case {
    const char* name;
    int flags;
    double value;
    double x, y;        // the candidate in
    double outX, outY;  // and out
    double posX, posY;  // the queen's position after (it starts at 5, 5)
    bool changed;
  };
  // Bits 0x1 to 0x8 clamp the candidate against value, 0x10 to 0x80 pull the queen to the
  // candidate, and 0x1000 to 0x8000 hold the queen against the other queen's point. The last case
  // fixes the order: x = 1 is raised to 3 first and then followed, so the queen lands on 3, not 1.
  const Case kCases[] = {
      {"raise x", 0x1, 3, 2, 2, 3, 2, 5, 5, true},
      {"raise x: already above", 0x1, 3, 4, 2, 4, 2, 5, 5, false},
      {"raise y", 0x2, 3, 2, 2, 2, 3, 5, 5, true},
      {"lower x", 0x4, 3, 4, 4, 3, 4, 5, 5, true},
      {"lower y", 0x8, 3, 4, 4, 4, 3, 5, 5, true},
      {"x followed when smaller", 0x10, 0, 4, 9, 4, 9, 4, 5, true},
      {"x not followed when larger", 0x10, 0, 6, 9, 6, 9, 5, 5, false},
      {"y followed when smaller", 0x20, 0, 9, 4, 9, 4, 5, 4, true},
      {"x followed when larger", 0x40, 0, 6, 1, 6, 1, 6, 5, true},
      {"y followed when larger", 0x80, 0, 1, 6, 1, 6, 5, 6, true},
      {"the moving queen's bits do nothing here", 0xF00, 0, 1, 2, 1, 2, 5, 5, false},
      {"raised to the other's x", 0x1000, 0, 0, 0, 0, 0, 7, 5, true},
      {"lowered to the other's x", 0x2000, 0, 0, 0, 0, 0, 5, 5, false},
      {"raised to the other's y", 0x4000, 0, 0, 0, 0, 0, 5, 5, false},
      {"lowered to the other's y", 0x8000, 0, 0, 0, 0, 0, 5, 2, true},
      {"clamp, then follow the clamped x", 0x1 | 0x10, 3, 1, 0, 3, 0, 3, 5, true},
  };
  for (const Case& c : kCases) {
    MGraph1::QueenBlob queen, other;
    Place(queen, 5, 5);
    // One coordinate above 5 and one below, so that of each raise and lower pair one acts and the
    // other finds nothing to do.
    Place(other, 7, 2);
    queen.constraints.push_back(QueenConstraint{&other, c.value, c.flags});
    double x = c.x, y = c.y;
    EXPECT_EQ(queen.ApplyConstraints(x, y), c.changed) << c.name;
    EXPECT_EQ(x, c.outX) << c.name;
    EXPECT_EQ(y, c.outY) << c.name;
    EXPECT_EQ(queen.positionX, c.posX) << c.name;
    EXPECT_EQ(queen.positionY, c.posY) << c.name;
  }
}

TEST(Queen, LinkBits) {
  struct Case {
    const char* name;
    int flags;
    bool toMoving;      // the link names the moving queen
    double posX, posY;  // the queen's position after (it starts at 5, 5; the moving one is 1, 8)
    bool changed;
  };
  // 0x100 to 0x800 copy one coordinate of the moving queen, the first two across the axes: with
  // 0x100 the queen's x becomes 8, the other's y. They and the relative bits need a link that
  // names the moving queen; with another queen in the link the position stays at 5, 5.
  const Case kCases[] = {
      {"x takes the moving queen's y", 0x100, true, 8, 5, true},
      {"y takes the moving queen's x", 0x200, true, 5, 1, true},
      {"x takes the moving queen's x", 0x400, true, 1, 5, true},
      {"y takes the moving queen's y", 0x800, true, 5, 8, true},
      {"... but only from the queen it links to", 0x100 | 0x200 | 0x400 | 0x800, false, 5, 5,
       false},
      {"x follows when smaller", 0x10, true, 1, 5, true},
      {"y follows when larger", 0x80, true, 5, 8, true},
      {"raised to the other's y", 0x4000, true, 5, 8, true},
      {"lowered to the other's x", 0x2000, true, 1, 5, true},
      {"relative bits of a link to another queen", 0x2000, false, 5, 5, false},
  };
  for (const Case& c : kCases) {
    MGraph1::QueenBlob queen, moving, third;
    Place(queen, 5, 5);
    Place(moving, 1, 8);
    queen.links.push_back(QueenConstraint{c.toMoving ? &moving : &third, 0, c.flags});
    double x = moving.positionX, y = moving.positionY;
    EXPECT_EQ(queen.ApplyLinks(&moving, x, y), c.changed) << c.name;
    EXPECT_EQ(queen.positionX, c.posX) << c.name;
    EXPECT_EQ(queen.positionY, c.posY) << c.name;
  }
  // The clamping bits act on the candidate whatever queen the link names.
  MGraph1::QueenBlob queen, moving, third;
  // 0x4 lowers x from 6 to 4 and 0x2 raises y from 1 to 4, with one value serving both bits.
  queen.links.push_back(QueenConstraint{&third, 4, 0x4 | 0x2});
  double x = 6, y = 1;
  EXPECT_TRUE(queen.ApplyLinks(&moving, x, y));
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 4);
}

TEST(QueenController, LinkedQueensFollowTheDragAndEndWithIt) {
  Fixture f;
  MGraph1::QueenBlob follower, leader;
  Place(f.Add(follower), 2, 2);
  Place(f.Add(leader), 5, 5);
  follower.links.push_back(QueenConstraint{&leader, 0, 0x400});  // x follows the leader's x
  ASSERT_TRUE(f.Press(Fixture::Column(5), Fixture::Row(5)));
  f.controller.TrackMove(Fixture::Column(7), Fixture::Row(5), Fixture::kPlot);
  EXPECT_TRUE(follower.changed);
  EXPECT_EQ(follower.positionX, 7);
  f.controller.EndTrack(Fixture::Column(8), Fixture::Row(5), Fixture::kPlot);
  EXPECT_FALSE(follower.changed);
  EXPECT_EQ(f.log.lines, (Lines{
                             "begin 0",
                             "changed 1 a(5,5) p(7,5)",
                             "changed 1 a(2,2) p(7,2)",
                             "trackend 1 a(8,5) p(8,5)",
                             "trackend 1 a(8,5) p(8,5)",  // the link's point: the leader's
                             "end 0",
                         }));
}

TEST(SelectionQueen, SnapsToWholeBins) {
  struct Case {
    const char* name;
    double from, to;
    double binSize;
    std::optional<double> origin;
    double domainMin;
    double start, end;
  };
  // 5.7 lies in bin 5, whose far edge is 6. With the origin 0.05, (0.23 - 0.05) / 0.1 = 1.8 gives
  // bin 1, starting at 0.15, and 0.47 gives bin 4, ending at 0.55. A backward drag yields the same
  // band, since the smaller end becomes the start.
  const Case kCases[] = {
      {"2.3 to 5.7, bins of 1", 2.3, 5.7, 1, {}, 0, 2, 6},
      {"5.7 back to 2.3", 5.7, 2.3, 1, {}, 0, 2, 6},
      {"the grid origin's bins", 0.23, 0.47, 0.1, 0.05, 0, 0.15, 0.55},
      {"domainMin's bins without one", 0.23, 0.47, 0.1, {}, 0, 0.2, 0.5},
      {"domainMin need not be 0", 0.23, 0.47, 0.1, {}, 0.05, 0.15, 0.55},
      {"one bin for a drag within it", 2.3, 2.7, 1, {}, 0, 2, 3},
      {"toward zero left of the origin", -0.5, 0.5, 1, {}, 0, 0, 1},
  };
  for (const Case& c : kCases) {
    MGraph1::BinPlotter plotter;
    plotter.SetBinSize(c.binSize);
    MGraph1::SelectionQueen band;
    band.SetPlotter(&plotter);
    if (c.origin) band.SetGridOrigin(*c.origin);
    band.SetDomain(c.domainMin, 10);
    band.startX = c.from;
    band.positionX = c.to;
    band.SnapToBins();
    EXPECT_DOUBLE_EQ(band.bandStart, c.start) << c.name;
    EXPECT_DOUBLE_EQ(band.bandEnd, c.end) << c.name;
  }
  // Without a plotter nothing is snapped.
  MGraph1::SelectionQueen band;
  band.positionX = 3;
  band.SnapToBins();
  EXPECT_EQ(band.bandEnd, 0.0);
}

TEST(SelectionQueen, DragsAndDraws) {
  Fixture f;
  MGraph1::BinPlotter plotter;
  plotter.SetBinSize(1);
  MGraph1::SelectionQueen band;
  band.SetPlotter(&plotter);
  f.Add(band);
  // It takes every press: from 2.3 to 5.7.
  ASSERT_TRUE(f.Press(33, 100));
  EXPECT_NEAR(band.startX, 2.3, 1e-9);
  EXPECT_FALSE(band.hasSelection);
  // Column 67 is x = 5.7, so the band snaps to 2 through 6, columns 30 to 70; the recorded 71 is
  // one more because Rectangle leaves out its right edge.
  f.controller.TrackMove(67, 30, Fixture::kPlot);
  EXPECT_TRUE(band.hasSelection);
  EXPECT_EQ(f.Draw(band), (Lines{"SelectObject(brush BS_SOLID RGB(0,0,0))", "SetROP2(R2_NOTXORPEN)",
                                 "Rectangle(30,20,71,119)", "SetROP2(R2_COPYPEN)",
                                 "SelectObject(brush BS_SOLID RGB(255,255,255))"}));
  EXPECT_DOUBLE_EQ(band.bandStart, 2);
  EXPECT_DOUBLE_EQ(band.bandEnd, 6);
  f.controller.EndTrack(67, 30, Fixture::kPlot);
  EXPECT_TRUE(band.hasSelection);

  // A press and a release without moving: no selection, nothing drawn.
  ASSERT_TRUE(f.Press(50, 50));
  f.controller.EndTrack(50, 50, Fixture::kPlot);
  EXPECT_FALSE(band.hasSelection);
  EXPECT_EQ(f.Draw(band), Lines{});

  struct Case {
    const char* name;
    double from, to;
    const char* rectangle;  // null: nothing drawn
  };
  // The band is cut to the plot: 8.5 snaps to 8, column 90, and 15 is cut to 110, drawn as 111. A
  // band that starts at x = 10 begins in column 110, just outside, so nothing is drawn.
  const Case kCases[] = {
      {"covering the whole plot", -5, 15, "Rectangle(10,20,111,119)"},
      {"its start inside", 8.5, 15, "Rectangle(90,20,111,119)"},
      {"its end inside", -5, 0.5, "Rectangle(10,20,21,119)"},
      {"left of the plot", -5, -2, nullptr},
      {"right of it", 10, 12, nullptr},
  };
  for (const Case& c : kCases) {
    band.hasSelection = true;
    // The ends are set by hand, without a drag or a SnapToBins call; the expected columns still
    // lie on whole bins, so Draw snaps by itself.
    band.startX = c.from;
    band.positionX = c.to;
    const Lines lines = f.Draw(band);
    if (!c.rectangle) {
      EXPECT_EQ(lines, Lines{}) << c.name;
    } else {
      ASSERT_EQ(lines.size(), 5u) << c.name;
      EXPECT_EQ(lines[2], c.rectangle) << c.name;
    }
  }
  // Without a plotter it draws nothing.
  band.SetPlotter(nullptr);
  EXPECT_EQ(f.Draw(band), Lines{});
}

TEST(SelectionQueen, DrawnTwiceRestoresThePicture) {
  Fixture f;
  MGraph1::BinPlotter plotter;
  plotter.SetBinSize(1);
  MGraph1::SelectionQueen band;
  band.SetPlotter(&plotter);
  // R2_NOTXORPEN writes NOT (brush XOR pixel), which undoes itself when applied twice. A channel
  // of 255 would leave the pixel's channel as it was, so all three are lower here and the change
  // shows.
  band.colour = RGB(40, 90, 200);
  f.Add(band);
  HDC image = platform::CreateImageDC(130, 130);
  for (int x = 0; x < 130; x += 13) {
    HBRUSH brush = CreateSolidBrush(RGB(x * 2, 255 - x, 77));
    const RECT stripe{x, 0, x + 13, 130};
    FillRect(image, &stripe, brush);
    DeleteObject(brush);
  }
  const graph_test::Pixels before = graph_test::ReadPixels(image, 130, 130);
  const auto draw = [&] {
    TRect plot = Fixture::kPlot, clip = Fixture::kPlot;
    band.Draw(image, image, plot, clip);
  };
  for (double to : {4.5, 15.0}) {  // partly, and covering the whole plot
    band.hasSelection = true;
    band.startX = 1.5;
    band.positionX = to;
    draw();
    const graph_test::Pixels once = graph_test::ReadPixels(image, 130, 130);
    EXPECT_NE(once.colours, before.colours) << to;
    // Inside the band every pixel changed; the column left of it did not.
    EXPECT_NE(once.At(50, 60), before.At(50, 60)) << to;
    // 1.5 snaps to 1, which is column 20, so 19 is the last one outside.
    EXPECT_EQ(once.At(19, 60), before.At(19, 60)) << to;
    draw();
    EXPECT_EQ(graph_test::ReadPixels(image, 130, 130).colours, before.colours) << to;
  }
  DeleteDC(image);
}

TEST(QueenFreeHand, RecordsTheLassoAndClosesItAfterTheRelease) {
  Fixture f;
  MGraph1::QueenFreeHand lasso;
  f.Add(lasso);
  ASSERT_TRUE(f.Press(30, 100));
  f.controller.TrackMove(30, 100, Fixture::kPlot);
  f.controller.TrackMove(50, 100, Fixture::kPlot);
  // The same place as before: it adds no point, so the lists below hold three.
  f.controller.TrackMove(50, 100, Fixture::kPlot);
  f.controller.TrackMove(50, 60, Fixture::kPlot);
  EXPECT_EQ(lasso.pointsX, (std::vector<double>{2, 4, 4}));
  EXPECT_EQ(lasso.pointsY, (std::vector<double>{2, 2, 6}));
  const Lines open = f.Draw(lasso);
  EXPECT_EQ(open,
            (Lines{"SelectObject(pen PS_SOLID 1 RGB(0,0,0))", "IntersectClipRect(11,20,110,119)",
                   "MoveToEx(30,100)", "LineTo(30,100)", "LineTo(50,100)", "LineTo(50,60)",
                   "ExtSelectClipRgn(null,RGN_COPY)", "SelectObject(pen PS_SOLID 0 RGB(0,0,0))"}));
  f.controller.EndTrack(50, 60, Fixture::kPlot);
  Lines closed = open;
  // Index 6 is behind the last LineTo and ahead of the clip reset, so the closing line back to the
  // first point is still clipped.
  closed.insert(closed.begin() + 6, "LineTo(30,100)");
  EXPECT_EQ(f.Draw(lasso), closed);
  // The clip region is gone afterwards.
  RECT box{};
  EXPECT_EQ(GetClipBox(f.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 200);
}

TEST(QueenLineH, TheLineItsAnchorAndItsLabel) {
  Fixture f;
  MGraph1::QueenLineH line;
  line.label = u"Threshold";
  line.colour = RGB(255, 0, 0);
  Place(f.Add(line), 0, 5);
  ASSERT_NE(line.labelFont, nullptr);
  // Only the position moves, so the grey anchor line stays on row 70 and the red line goes to row
  // 60.
  line.positionY = 6;
  const Lines drawn = f.Draw(f.controller);
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(drawn[0], "FillRect((10,70,110,71),brush BS_SOLID RGB(128,128,128))");
  EXPECT_EQ(drawn[1], "FillRect((10,60,110,61),brush BS_SOLID RGB(255,0,0))");
  EXPECT_EQ(drawn[2].rfind("SelectObject(font \"MS Shell Dlg 2\"", 0), 0u) << drawn[2];
  // On top of the line, 2 pixels from the left edge; the alignment stays bottom.
  EXPECT_EQ(drawn[3], "SetTextAlign(TA_LEFT|TA_BOTTOM)");
  EXPECT_EQ(drawn[4], "TextOutW(12,60,\"Threshold\")");
  EXPECT_EQ(GetTextAlign(f.dc), TA_BOTTOM);
  // Outside the plot's rows nothing of it is drawn.
  Place(line, 0, 11);
  EXPECT_EQ(f.Draw(f.controller), Lines{});
  Place(line, 0, 0);
  EXPECT_EQ(f.Draw(f.controller), Lines{}) << "the bottom edge is outside";
  // A printer DC gets its own font, made for its resolution.
  line.UpdateFont(f.dc);
  EXPECT_NE(line.labelFont, nullptr);
}

TEST(QueenController, DrawsAnchorsFirstThenQueensFromTheBottomUp) {
  Fixture f;
  MGraph1::QueenBlob lower, upper;
  Place(f.Add(lower), 2, 5);
  Place(f.Add(upper), 4, 5);
  // A blob is a square of 11 pixels around its centre: column 30 gives 25 to 36, right edge
  // excluded. The upper one is moved so that its anchor at 50 and the queen at 70 show apart. An
  // anchor is drawn just before its own queen, after the lower queen is finished.
  upper.positionX = 6;
  EXPECT_EQ(f.Draw(f.controller), (Lines{"FillRect((25,65,36,76),brush BS_SOLID RGB(128,128,128))",
                                         "FillRect((25,65,36,76),brush BS_SOLID RGB(0,0,0))",
                                         "FillRect((45,65,56,76),brush BS_SOLID RGB(128,128,128))",
                                         "FillRect((65,65,76,76),brush BS_SOLID RGB(0,0,0))"}));
  upper.visible = false;
  // Hiding a queen hides its anchor too, which leaves the two squares of the lower one.
  EXPECT_EQ(f.Draw(f.controller).size(), 2u);
  // The queens follow the controller's intervals.
  f.controller.SetDomain(-3, 3);
  f.controller.SetRange(1, 2);
  EXPECT_EQ(lower.domainMin, -3);
  EXPECT_EQ(upper.rangeMax, 2);
  EXPECT_EQ(lower.domainPixelTransform, &f.xt);
  EXPECT_EQ(upper.labelPointSize, 8);
  EXPECT_FALSE(f.controller.AddQueen(nullptr, false));
}

TEST(QueenController, DeletesTheQueensItOwns) {
  // Checked by the sanitized build: no leak, no double delete.
  QueenController controller;
  MGraph1::QueenBlob kept;
  // A heap queen handed over with true is the controller's to delete. The local one is declared
  // after the controller and so destroyed before it; deleting it as well would destroy it twice.
  controller.AddQueen(new MGraph1::QueenLineH, true);
  controller.AddQueen(&kept, false);
  EXPECT_EQ(controller.zOrder.size(), 2u);
}

}  // namespace
