// The main of every <target>_replay program: runs the files named on the command line, and
// every file in the folders named there, once each through the target's LLVMFuzzerTestOneInput,
// so that the seed corpora are replayed by any compiler, with or without sanitizers.
//
//   bin_stream_replay fuzz/corpus/bin_stream crash-1234
//
// Silent on success. A file that cannot be read, no input at all, or an answer other than
// 0 or -1 fails the run; a crash names the input it happened on.
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The input being run, for the crash message; a fixed buffer, since a signal handler may
// only read memory, not allocate.
char currentInput[4096];

void WriteAll(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

void ReportCrash(int signal) {
  WriteAll("replay: crashed on ");
  WriteAll(currentInput);
  WriteAll("\n");
  // The handler was reset on entry: a fault recurs with the default action, an abort is raised
  // again.
  std::raise(signal);
}

// Only where nothing else handles the signal: a sanitizer's own handler reports more.
void NameInputOnCrash() {
  for (int signal : {SIGABRT, SIGILL, SIGSEGV, SIGBUS, SIGFPE, SIGTRAP}) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = ReportCrash;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The inputs an argument names: the file itself, or a folder's regular files in name order.
bool CollectInputs(const std::filesystem::path& argument, std::vector<std::filesystem::path>& inputs) {
  std::error_code error;
  if (!std::filesystem::is_directory(argument, error)) {
    if (!std::filesystem::is_regular_file(argument, error)) return false;
    inputs.push_back(argument);
    return true;
  }
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(argument, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  if (error) return false;
  std::sort(files.begin(), files.end());
  inputs.insert(inputs.end(), files.begin(), files.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!CollectInputs(argv[i], inputs)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
      return 2;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s file-or-folder... (no input found)\n", argv[0]);
    return 2;
  }
  NameInputOnCrash();
  std::vector<uint8_t> bytes;
  for (const std::filesystem::path& input : inputs) {
    if (!ReadFile(input, bytes)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
      return 2;
    }
    std::snprintf(currentInput, sizeof currentInput, "%s", input.c_str());
    // A copy of exactly the input's size, so that a sanitizer sees any read past its end.
    const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    const int answer = LLVMFuzzerTestOneInput(data.get(), bytes.size());
    if (answer != 0 && answer != -1) {
      std::fprintf(stderr, "%s: %s answered %d\n", argv[0], input.c_str(), answer);
      return 1;
    }
  }
  return 0;
}
