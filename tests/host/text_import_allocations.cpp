// Text import allocates per record and per column, never per line: the allocations of a file
// do not grow with its number of lines.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>

#include "host/recording/recording_import.h"
#include "tests/host/recording_files.h"

namespace {

std::atomic<int64_t> gAllocations{0};

}  // namespace

// Kept out of line: inlined into a caller, g++ takes the malloc/free pair for a mismatch.
__attribute__((noinline)) void* operator new(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// Two records of lines each: a time column and two channels.
int64_t AllocationsToImport(const std::string& path, int lines) {
  {
    std::ofstream out(path, std::ios::binary);
    out << "time (ms),a (mV),b\n";
    for (int record = 0; record < 2; ++record) {
      for (int i = 0; i < lines; ++i)
        out << record * 1000000 + i << ',' << (i % 7) * 0.25 << ',' << -i << '\n';
      out << '\n';
    }
  }
  const int64_t before = gAllocations.load();
  const Kymora::Recording recording = Kymora::ImportText(path);
  const int64_t count = gAllocations.load() - before;
  EXPECT_EQ(recording.RecordCount(), 2);
  EXPECT_EQ(recording.Ticks(1), lines);
  return count;
}

TEST(TextImportAllocations, DoNotGrowWithTheNumberOfLines) {
  host_test::TempFolder folder;
  const int64_t few = AllocationsToImport(folder.Path("few.csv"), 1000);
  const int64_t many = AllocationsToImport(folder.Path("many.csv"), 300000);
  EXPECT_EQ(few, many);
  EXPECT_LT(many, 100);
}

}  // namespace
