/*
 * Exercises the list of spikes assigned to units by hand: setting, matching against detected
 * spikes, removing, and storing in a binary stream. Order is part of the behaviour, since the
 * first covering entry wins, so the tests compare whole lists. Apply also changes the list: it
 * widens the tolerance of the entry it matched, which decides what a later Set replaces. Streams
 * are compared with hand-written integers, so the stored layout is fixed by the tests as well.
 */
#include "analysis/manual_assignment.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "tests/analysis/stream_bytes.h"

namespace {

using Neuvane::ManualAssignment;
using Neuvane::ManualAssignments;
using neuvane_test::Bytes;
using neuvane_test::I32s;
using neuvane_test::InputBuffer;
using neuvane_test::Written;

// A list built from records as they would have been loaded.
ManualAssignments ListOf(const std::vector<ManualAssignment>& records) {
  // Set could not build these lists, because it stores tolerance 0 and replaces entries that cover
  // the spike. Loading keeps each field and the order as given. The leading 3 is the record
  // version that includes a spike index.
  const Bytes bytes = Written([&](QMK::BinOStream& out) {
    out << static_cast<int32_t>(records.size());
    for (const ManualAssignment& a : records)
      out << int32_t{3} << a.unit << a.record << a.tick << a.channel << a.tolerance
          << a.spikeIndex;
  });
  InputBuffer buffer(bytes);
  QMK::BinIStream in(buffer.Get());
  ManualAssignments list;
  EXPECT_TRUE(list.Load(in));
  return list;
}

TEST(ManualAssignments, ApplyFindsTheFirstCoveringAssignment) {
  // unit, record, tick, channel, tolerance, spike index
  const std::vector<ManualAssignment> kList = {
      {4, 0, 100, 1, 0, 7},
      {5, 0, 200, 1, 10, 8},
      {6, 0, 205, 1, 10, 9},   // also covers 200..210, but comes later
      {-1, 2, 50, 1, 0, 3},
      {7, 0, 100, 2, 0, 1},    // another channel
      {8, 0, 0, 1, -5, 2},     // a negative tolerance from a stream covers nothing
      {9, 3, INT_MAX, 1, INT_MAX, 4},
  };
  struct Case {
    const char* name;
    int32_t channel, record, tick;
    // Index into kList of the entry that must match, or nullopt for no match.
    std::optional<size_t> applied;
  };
  // An entry covers a tick when channel and record agree and the distance is at most its
  // tolerance. Tick 206 is 6 away from 200 and 1 away from 205, yet index 1 wins by its place in
  // the list. Tick 213 is 13 and 8 away, so only index 2 covers it. From INT_MAX to INT_MIN the
  // distance is 4294967295, which would wrap to -1 in 32 bits and seem to be covered.
  const Case kCases[] = {
      {"exact tick with tolerance 0", 1, 0, 100, 0},
      {"one tick off with tolerance 0", 1, 0, 101, std::nullopt},
      {"within tolerance, the first in the list wins", 1, 0, 206, 1},
      {"only the later one covers", 1, 0, 213, 2},
      {"edge of the tolerance", 1, 0, 190, 1},
      {"past the tolerance", 1, 0, 189, std::nullopt},
      {"an exclusion", 1, 2, 50, 3},
      {"other record", 1, 1, 100, std::nullopt},
      {"other channel", 2, 0, 100, 4},
      {"a distance beyond 32 bits is no overflow", 1, 3, INT_MIN, std::nullopt},
      {"far ticks within a huge tolerance", 1, 3, 1, 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, because a match raises the tolerance to 42 and would make
    // neighbouring ticks match in later cases.
    ManualAssignments list = ListOf(kList);
    const ManualAssignment* a = list.Apply(c.channel, c.record, c.tick, 42);
    if (!c.applied) {
      EXPECT_EQ(a, nullptr);
      // A miss must leave the whole list as it was, tolerances included.
      EXPECT_EQ(list.List(), kList);
      continue;
    }
    ASSERT_NE(a, nullptr);
    // The result points into the list itself, so it should not be kept across a change to the
    // list.
    EXPECT_EQ(a, &list.List()[*c.applied]);
    EXPECT_EQ(a->unit, kList[*c.applied].unit);
    EXPECT_EQ(a->tolerance, 42) << "a matched assignment tolerates half a window from now on";
  }
}

TEST(ManualAssignments, SetReplacesWhatCoversTheSpikeElseAppends) {
  ManualAssignments list;
  // The position is written as tick, then record, while the stored entry has the record before the
  // tick.
  list.Set(1, {100, 0}, 4, 7);
  EXPECT_EQ(list.List(), (std::vector<ManualAssignment>{{4, 0, 100, 1, 0, 7}}));
  // Tolerance 0: a spike 3 ticks away is another spike.
  list.Set(1, {103, 0}, 5, 8);
  ASSERT_EQ(list.List().size(), 2u);
  // After a detection matched the first, it covers 3 ticks away: replaced, tolerance back to 0.
  ASSERT_NE(list.Apply(1, 0, 100, 10), nullptr);
  // The entry at tick 103 is 6 ticks away with tolerance 0 and stays. The new entry takes the
  // place of the one it replaces instead of going to the end.
  list.Set(1, {97, 0}, -1, 9);
  EXPECT_EQ(list.List(),
            (std::vector<ManualAssignment>{{-1, 0, 97, 1, 0, 9}, {5, 0, 103, 1, 0, 8}}));
  // The same tick on another channel is another spike, so this is appended.
  list.Set(2, {97, 0}, 6, 1);
  EXPECT_EQ(list.List().size(), 3u);
}

// RemoveUnit works across channels and returns how many entries went, here one on channel 0 and
// one on channel 1. RemoveChannel just tells whether it removed something, so its second call
// answers false.
TEST(ManualAssignments, RemovalKeepsTheOrderOfTheRest) {
  ManualAssignments list =
      ListOf({{1, 0, 1, 0, 0, 0}, {2, 0, 2, 1, 0, 1}, {1, 0, 3, 1, 0, 2}, {3, 0, 4, 0, 0, 3}});
  EXPECT_EQ(list.RemoveUnit(1), 2u);
  EXPECT_EQ(list.List(), (std::vector<ManualAssignment>{{2, 0, 2, 1, 0, 1}, {3, 0, 4, 0, 0, 3}}));
  EXPECT_EQ(list.RemoveUnit(1), 0u);
  EXPECT_TRUE(list.RemoveChannel(1));
  EXPECT_FALSE(list.RemoveChannel(1));
  EXPECT_EQ(list.List(), (std::vector<ManualAssignment>{{3, 0, 4, 0, 0, 3}}));
}

TEST(ManualAssignments, SavesEveryRecordAtVersion3) {
  ManualAssignments list;
  list.Set(2, {100, 1}, 4, 7);
  list.Set(3, {-5, 0}, -1, -1);
  const Bytes expected = I32s({2,                              // count
                               3, 4, 1, 100, 2, 0, 7,          // version, unit, record, tick,
                               3, -1, 0, -5, 3, 0, -1});       // channel, tolerance, index
  // The bytes are checked before the round trip, because an error shared by Save and Load would
  // cancel out when reading back.
  const Bytes written = Written([&](QMK::BinOStream& out) { list.Save(out); });
  EXPECT_EQ(written, expected);

  InputBuffer buffer(written);
  QMK::BinIStream in(buffer.Get());
  ManualAssignments again;
  EXPECT_TRUE(again.Load(in));
  EXPECT_EQ(again.List(), list.List());
}

// Records up to version 2 have six integers and later ones seven, so a misjudged version would
// shift all records after it. A missing spike index is loaded as -1.
TEST(ManualAssignments, ReadsEveryOlderVersion) {
  // Versions up to 2 carry no spike index; a negative version compares above 2 unsigned.
  const Bytes bytes = I32s({4,
                            1, 4, 1, 100, 2, 0,
                            2, 5, 1, 200, 2, 3,
                            3, 6, 1, 300, 2, 0, 9,
                            -1, 7, 1, 400, 2, 0, 11});
  InputBuffer buffer(bytes);
  QMK::BinIStream in(buffer.Get());
  ManualAssignments list;
  EXPECT_TRUE(list.Load(in));
  EXPECT_EQ(list.List(), (std::vector<ManualAssignment>{{4, 1, 100, 2, 0, -1},
                                                        {5, 1, 200, 2, 3, -1},
                                                        {6, 1, 300, 2, 0, 9},
                                                        {7, 1, 400, 2, 0, 11}}));
}

TEST(ManualAssignments, DamagedStreamsStopAtTheFirstError) {
  const Bytes whole = I32s({2, 3, 4, 1, 100, 2, 0, 7, 2, 5, 1, 200, 2, 3});
  // The count takes 4 bytes and the first record, at version 3, seven integers or 28 bytes.
  constexpr size_t kFirstEnd = 4 + 28;
  // The second record, at version 2, ends exactly with the 56 bytes, so each cut leaves fewer than
  // the two promised records and Load has to fail. From byte 32 on, the first record is complete
  // and is kept.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    InputBuffer buffer(Bytes(whole.begin(), whole.begin() + cut));
    QMK::BinIStream in(buffer.Get());
    ManualAssignments list;
    list.Set(9, {1, 1}, 1, 1);  // replaced by the load, whatever it finds
    EXPECT_FALSE(list.Load(in));
    // Only whole records; never a record of zeros from a failed read.
    EXPECT_EQ(list.List().size(), cut >= kFirstEnd ? 1u : 0u);
    if (!list.Empty()) {
      EXPECT_EQ(list.List()[0], (ManualAssignment{4, 1, 100, 2, 0, 7}));
    }
  }

  struct Case {
    const char* name;
    Bytes bytes;
    bool good;
    size_t records;
  };
  // The count alone proves nothing: with INT_MAX over one record, loading stops where the data
  // ends and keeps that record. A negative count loads as an empty list and succeeds, whatever
  // bytes follow.
  const Case kCases[] = {
      {"a huge count over one record", I32s({INT_MAX, 3, 4, 1, 100, 2, 0, 7}), false, 1},
      {"a negative count", I32s({-5, 3, 4, 1, 100, 2, 0, 7}), true, 0},
      {"a zero count", I32s({0}), true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    InputBuffer buffer(c.bytes);
    QMK::BinIStream in(buffer.Get());
    ManualAssignments list;
    EXPECT_EQ(list.Load(in), c.good);
    EXPECT_EQ(list.List().size(), c.records);
  }
}

}  // namespace
