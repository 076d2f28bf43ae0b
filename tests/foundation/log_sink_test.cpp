/*
 * Checks that a line goes to standard error with a newline added, or to an installed capture
 * function instead. The capture is global and must be removed before the vector it refers to goes
 * away.
 */
#include "foundation/log_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LogSink, WritesWholeLinesToStandardErrorUnlessCaptured) {
  testing::internal::CaptureStderr();
  QMK::LogSink::WriteLine("QMKBOOTLOG: first \xc2\xb5V");
  QMK::LogSink::WriteLine("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "QMKBOOTLOG: first \xc2\xb5V\n\n");

  std::vector<std::string> lines;
  QMK::SetLogSinkForTesting([&lines](std::string_view line) { lines.emplace_back(line); });
  testing::internal::CaptureStderr();
  QMK::LogSink::WriteLine("captured");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(lines, std::vector<std::string>{"captured"});

  // An empty function brings standard error back; the vector keeps its single line.
  QMK::SetLogSinkForTesting({});
  testing::internal::CaptureStderr();
  QMK::LogSink::WriteLine("back");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "back\n");
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
