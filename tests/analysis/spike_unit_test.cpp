/*
 * Checks how a unit claims a spike, by width and height inside a contour or by the distance of its
 * waveform from a template, and how unit records are written and read back. The expected record is
 * built field by field, then compared with what Save writes and fed to Load, so an error shared by
 * both still shows. The damage tests cut or alter that same record and check that loading fails,
 * that the stream turns bad and that no more points are kept than were there.
 */
#include "analysis/spike_unit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "foundation/log_sink.h"
#include "foundation/storage_stream.h"
#include "foundation/xqmk.h"
#include "platform/com/stream.h"
#include "tests/analysis/stream_bytes.h"

namespace {

using Neuvane::ContourUnit;
using Neuvane::SpikeUnit;
using Neuvane::TemplateUnit;
using neuvane_test::AppendF64;
using neuvane_test::AppendI32;
using neuvane_test::Bytes;
using neuvane_test::InputBuffer;
using neuvane_test::Written;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ContourUnit Contour(std::vector<double> x, std::vector<double> y) {
  ContourUnit unit;
  unit.contourX = std::move(x);
  unit.contourY = std::move(y);
  return unit;
}

// A contour has widths on x and heights on y. Match takes the height before the width, the other
// way round from this helper. The preset -7 shows whether the distance was left untouched.
bool Inside(const ContourUnit& unit, double width, double height) {
  double distance = -7.0;
  const bool inside = unit.Match({}, height, width, 0, distance);
  EXPECT_EQ(distance, -7.0) << "a contour never writes a distance";
  return inside;
}

TEST(ContourUnit, PointInPolygon) {
  const ContourUnit square = Contour({0, 10, 10, 0}, {0, 0, 10, 10});
  // A U opening upwards: the notch 10..20 wide from height 10 up is outside.
  const ContourUnit u = Contour({0, 30, 30, 20, 20, 10, 10, 0}, {0, 0, 30, 30, 10, 10, 30, 30});
  // A vertex at the point's height: (10, 5) is not above 5.
  const ContourUnit triangle = Contour({0, 10, 0}, {0, 5, 10});
  struct Case {
    const char* name;
    const ContourUnit& unit;
    double width, height;
    bool inside;
  };
  // Counting the sides to the right of the point gives the answer. In the notch, width 15 at
  // height 20 has the sides at 20 and 30 to its right: two, so outside. In the left arm, width 5
  // has those at 10, 20 and 30: three, so inside. For the triangle at height 5, only the upper of
  // the two sides that share the vertex counts, so width 2 has one side to its right and not two.
  const Case kCases[] = {
      {"centre", square, 5, 5, true},
      {"right of it", square, 15, 5, false},
      {"below it", square, 5, -1, false},
      // Even-odd with strict comparisons: left and bottom edges belong to the polygon, right
      // and top edges do not.
      {"on the left edge", square, 0, 5, true},
      {"on the right edge", square, 10, 5, false},
      {"on the bottom edge", square, 5, 0, true},
      {"on the top edge", square, 5, 10, false},
      {"the bottom-left vertex", square, 0, 0, true},
      {"the top-right vertex", square, 10, 10, false},
      {"in the notch of a concave shape", u, 15, 20, false},
      {"left arm", u, 5, 20, true},
      {"right arm", u, 25, 20, true},
      {"under the notch", u, 15, 5, true},
      {"at a vertex's height, inside", triangle, 2, 5, true},
      {"at a vertex's height, beyond it", triangle, 12, 5, false},
      {"NaN height", square, 5, kNaN, false},
      {"NaN width", square, kNaN, 5, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Inside(c.unit, c.width, c.height), c.inside);
  }
}

TEST(ContourUnit, FewerThanThreeVerticesNeverMatch) {
  EXPECT_FALSE(Inside(Contour({}, {}), 0, 0));
  EXPECT_FALSE(Inside(Contour({0, 10}, {0, 10}), 5, 5));
  // Unequal lists: only the shorter length counts.
  EXPECT_FALSE(Inside(Contour({0, 10, 10, 0}, {0, 0}), 5, 5));
  // The fifth x has no y and is dropped, which leaves the plain square.
  EXPECT_TRUE(Inside(Contour({0, 10, 10, 0, 99}, {0, 0, 10, 10}), 5, 5));
}

TEST(ContourUnit, ThePointIsRoundedToSinglePrecision) {
  // The left edge lies at 0.1 as a float; 0.1 as a double is just below it, but rounded to
  // single precision the width lies on the edge, which is inside.
  const double edge = static_cast<double>(0.1f);
  const ContourUnit unit = Contour({edge, 1, 1, edge}, {0, 0, 1, 1});
  // The next check proves the rounding only if 0.1f is the larger of the two.
  ASSERT_LT(0.1, edge);
  EXPECT_TRUE(Inside(unit, 0.1, 0.5));
  // A value beyond float's range becomes infinite instead of undefined.
  EXPECT_FALSE(Inside(unit, 1e300, 0.5));
}

TEST(TemplateUnit, RmsDistanceAndTolerance) {
  std::vector<float> ramp80(80), ramp40(40);
  // Odd samples hold 999, so reading a wrong one would swell the distance. Sample 6 holds 3, as
  // does ramp40[3].
  for (int i = 0; i < 80; ++i) ramp80[i] = i % 2 ? 999.0f : static_cast<float>(i / 2);
  for (int i = 0; i < 40; ++i) ramp40[i] = static_cast<float>(i);
  const std::vector<float> first20(ramp40.begin(), ramp40.begin() + 20);
  double sumOfSquares20 = 0;
  // The differences are -k for k from 0 to 19. Their squares add up to 2470, so the distance is
  // sqrt(123.5), about 11.1.
  for (int k = 0; k < 20; ++k) sumOfSquares20 += double(k) * k;
  struct Case {
    const char* name;
    std::vector<float> window, templ;
    int32_t signalMode;
    double tolerance;
    bool match;
    double distance;  // NaN: left as it was
  };
  // The distance has to be below the tolerance, not equal to it, and it is written even when that
  // fails. Where one pair is compared, 5 against 4 gives 1; a second pair of 100 and 100 would
  // have brought it down to sqrt(0.5).
  const Case kCases[] = {
      {"identical", {1, 2, 3}, {1, 2, 3}, 0, 0.5, true, 0},
      {"identical with tolerance 0 (strict)", {1, 2, 3}, {1, 2, 3}, 0, 0.0, false, 0},
      {"distance equal to the tolerance", {1, 1}, {0, 0}, 0, 1.0, false, 1},
      {"just below the tolerance", {1, 1}, {0, 0}, 0, std::nextafter(1.0, 2.0), true, 1},
      {"rms of 3 and 4", {3, 4}, {0, 0}, 0, 10, true, std::sqrt(12.5)},
      {"negative polarity: the window holds the negated channel", {-1, -2, -3}, {1, 2, 3}, 1,
       0.5, true, 0},
      {"the same window in positive mode", {-1, -2, -3}, {1, 2, 3}, 0, 0.5, false,
       std::sqrt((4 + 16 + 36) / 3.0)},
      {"window 80, template 40: every second window sample", ramp80, ramp40, 0, 0.5, true, 0},
      // Window sample k against template sample 2k: k - 2k.
      {"window 20, template 40: every second template sample", first20, ramp40, 0, 1e9, true,
       std::sqrt(sumOfSquares20 / 20)},
      {"window 3, template 2: one pair compared", {5, 100, 100}, {4, 100}, 0, 2, true, 1},
      {"an empty template never matches", {1, 2}, {}, 0, 1e9, false, kNaN},
      {"an empty window never matches", {}, {1, 2}, 0, 1e9, false, kNaN},
      {"a NaN sample never matches", {1, std::numeric_limits<float>::quiet_NaN()}, {1, 2}, 0,
       1e9, false, kNaN},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TemplateUnit unit;
    unit.templateSamples = c.templ;
    unit.SetTolerance(c.tolerance);
    double distance = -7.0;
    EXPECT_EQ(unit.Match(c.window, 0, 0, c.signalMode, distance), c.match);
    // For cases without a usable distance, both an untouched value and a NaN are accepted.
    if (std::isnan(c.distance)) {
      EXPECT_TRUE(distance == -7.0 || std::isnan(distance));
    } else {
      EXPECT_NEAR(distance, c.distance, 1e-12);
    }
  }
}

TEST(SpikeUnit, PlainUnitsNeverMatchAndNamesShowInTheHost) {
  SpikeUnit unit;
  double distance = 0;
  EXPECT_FALSE(unit.Match(std::vector<float>{1, 2}, 1, 1, 0, distance));
  unit.SetName(u"Unit 3");
  EXPECT_EQ(unit.GetDisplayName(), u"Neuvane (Unit 3)");
  EXPECT_EQ(ContourUnit().GetType(), Neuvane::kContourUnit);
  EXPECT_EQ(TemplateUnit().GetType(), Neuvane::kTemplateUnit);
  // The sum is done in 64 bits; in 32 bits INT_MAX + 1 would overflow.
  EXPECT_EQ(Neuvane::NumberedUnitName(INT_MAX + int64_t{1}), u"Unit 2147483648");
}

// The fields of a unit record after its version: what LoadUnits keeps.
void ExpectSameRecord(const SpikeUnit& a, const SpikeUnit& b) {
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.channel, b.channel);
  EXPECT_EQ(a.colour, b.colour);
  EXPECT_EQ(a.referencePosition, b.referencePosition);
  EXPECT_EQ(a.tolerance, b.tolerance);
  EXPECT_EQ(a.contourX, b.contourX);
  EXPECT_EQ(a.contourY, b.contourY);
}

ContourUnit SampleContour() {
  // The reference position keeps its default, which the record shows as INT_MAX twice.
  ContourUnit unit = Contour({0.5, 1.5, 1.0}, {10, 10, 20});
  unit.id = 3;
  unit.name = u"Fast \u00e9";
  unit.channel = 2;
  unit.colour = 0x00C08040;
  unit.tolerance = 0.25;
  return unit;
}

// The stream's record of SampleContour, field by field.
Bytes SampleContourBytes(int32_t version) {
  Bytes bytes;
  AppendI32(bytes, version);
  AppendI32(bytes, 2);  // type
  AppendI32(bytes, 3);  // id
  // The name's bytes come from the string writer itself, so the layout of strings is not checked
  // here; the other fields are spelled out by hand.
  const Bytes name = Written([](QMK::BinOStream& out) { out << QMK::String(u"Fast \u00e9"); });
  bytes.insert(bytes.end(), name.begin(), name.end());
  AppendI32(bytes, 2);           // channel
  AppendI32(bytes, 0x00C08040);  // colour
  AppendI32(bytes, INT_MAX);     // reference record: none
  AppendI32(bytes, INT_MAX);     // reference tick
  AppendF64(bytes, 0.25);        // tolerance
  AppendI32(bytes, 3);
  for (double x : {0.5, 1.5, 1.0}) AppendF64(bytes, x);
  AppendI32(bytes, 3);
  for (double y : {10.0, 10.0, 20.0}) AppendF64(bytes, y);
  return bytes;
}

bool LoadFrom(const Bytes& bytes, SpikeUnit& unit) {
  InputBuffer buffer(bytes);
  QMK::BinIStream in(buffer.Get());
  // The bytes carry no stream header, so the version has to be set before Load reads.
  in.SetVersion(QMK::BinStreamHeader::kCurrentVersion);
  const bool loaded = unit.Load(in);
  // A false result and a bad stream have to go together. If Load throws, this check is not
  // reached.
  EXPECT_EQ(loaded, in.Good());
  return loaded;
}

// Save writes version 2, while the reader takes the same fields for each version tried, even 77.
// The records load into a plain SpikeUnit, which holds the type and the contour itself.
TEST(SpikeUnit, StreamRecordRoundTripsAndEveryVersionReads) {
  const ContourUnit unit = SampleContour();
  EXPECT_EQ(Written([&](QMK::BinOStream& out) { unit.Save(out); }), SampleContourBytes(2));
  for (int32_t version : {2, 1, 0, 77}) {
    SCOPED_TRACE(version);
    SpikeUnit loaded;
    ASSERT_TRUE(LoadFrom(SampleContourBytes(version), loaded));
    ExpectSameRecord(loaded, unit);
  }
  // A template unit writes its reference and tolerance, never its samples.
  TemplateUnit templ;
  templ.id = 7;
  templ.referencePosition = {120, 4};
  templ.tolerance = 1.5;
  templ.templateSamples = {1, 2, 3};
  SpikeUnit loaded;
  ASSERT_TRUE(LoadFrom(Written([&](QMK::BinOStream& out) { templ.Save(out); }), loaded));
  ExpectSameRecord(loaded, templ);
}

class QuietLog : public ::testing::Test {
 protected:
  // The sink outlives the test that sets it, so TearDown has to take this one out again.
  void SetUp() override { QMK::SetLogSinkForTesting([](std::string_view) {}); }
  void TearDown() override { QMK::SetLogSinkForTesting(nullptr); }
};

using SpikeUnitDamage = QuietLog;

TEST_F(SpikeUnitDamage, TruncatedRecordsFailCleanly) {
  const Bytes whole = SampleContourBytes(2);
  // Stops one byte short of the whole record, which would load.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    InputBuffer buffer(Bytes(whole.begin(), whole.begin() + cut));
    QMK::BinIStream in(buffer.Get());
    in.SetVersion(QMK::BinStreamHeader::kCurrentVersion);
    SpikeUnit unit;
    bool loaded = true;
    try {
      loaded = unit.Load(in);
    } catch (const XQMK& error) {
      // A cut can end in an exception instead of a false result; only the code for a damaged
      // string is accepted.
      EXPECT_EQ(error.Code(), QMK::kXQMKDamagedString);
      loaded = false;
    }
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(in.Good());
    // Points read before the cut may stay in the unit, but never more than the three recorded.
    EXPECT_LE(unit.contourX.size(), 3u);
    EXPECT_LE(unit.contourY.size(), 3u);
  }
}

TEST_F(SpikeUnitDamage, PointCountsThatCannotBeRight) {
  // Bytes up to the contour x count, then the count and what follows it.
  const Bytes whole = SampleContourBytes(2);
  // Takes off two counts of 4 bytes and two lists of three 8-byte doubles, 56 bytes in all, so
  // head ends after the tolerance.
  const Bytes head(whole.begin(), whole.end() - (4 + 24 + 4 + 24));
  // Claims n points but supplies only the given number of values, with no y list after them.
  auto withCount = [&](int32_t n, size_t values) {
    Bytes bytes = head;
    AppendI32(bytes, n);
    for (size_t i = 0; i < values; ++i) AppendF64(bytes, 1.0);
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    size_t pointsKept;
  };
  const Case kCases[] = {
      {"negative", withCount(-1, 3), 0},
      {"INT_MIN", withCount(INT_MIN, 3), 0},
      {"huge, over three values", withCount(INT_MAX, 3), 3},
      {"one more than there is", withCount(4, 3), 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A buffer that cannot tell its size: the values that are there are read, then it fails.
    SpikeUnit unit;
    EXPECT_FALSE(LoadFrom(c.bytes, unit));
    EXPECT_EQ(unit.contourX.size(), c.pointsKept);
    EXPECT_TRUE(unit.contourY.empty());

    // A storage stream knows its size: a count beyond it is refused before any value.
    Bytes stored;
    // The header word in front takes the place of the SetVersion call in LoadFrom.
    AppendI32(stored, static_cast<int32_t>(QMK::BinStreamHeader::Word(21)));
    stored.insert(stored.end(), c.bytes.begin(), c.bytes.end());
    ComPtr<IStream> stream = ComPtr<IStream>::Adopt(platform::CreateMemoryStream(stored));
    StorageBinIStreamLite in(stream.Get());
    SpikeUnit sized;
    EXPECT_FALSE(sized.Load(in));
    EXPECT_FALSE(in.Good());
    // For the counts INT_MAX and 4, not even the three values that are present get kept, unlike
    // with the buffer above.
    EXPECT_TRUE(sized.contourX.empty());
  }
}

TEST_F(SpikeUnitDamage, ADamagedNameThrowsFromTheStringReader) {
  Bytes bytes;
  // Version, type and id are in order, so the name is the first field that can fail.
  AppendI32(bytes, 2);
  AppendI32(bytes, 2);
  AppendI32(bytes, 3);
  // A UTF-16 marker whose check word does not match its length.
  AppendI32(bytes, static_cast<int32_t>(0x80000001u));
  AppendI32(bytes, 3);
  AppendI32(bytes, 3);
  InputBuffer buffer(bytes);
  QMK::BinIStream in(buffer.Get());
  in.SetVersion(QMK::BinStreamHeader::kCurrentVersion);
  SpikeUnit unit;
  EXPECT_THROW(unit.Load(in), XQMK);
  EXPECT_FALSE(in.Good());
}

}  // namespace
