// The kymora program beside the host tests, run as a person runs it: with arguments and
// environment settings, its standard output and error caught, or started in the background
// so that a test can interrupt it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/library.h"

namespace host_test {

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// RunKymora(): runs the program with the arguments (and environment settings in front of the
// program, as the shell takes them); its standard output goes to stdoutTo when given (out
// stays empty then).
inline ProgramRun RunKymora(const std::string& arguments, const std::string& environment = "",
                            const std::string& stdoutTo = "") {
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  const std::string tag = std::to_string(getpid());
  const std::filesystem::path out = temp / ("kymora-out-" + tag);
  const std::filesystem::path err = temp / ("kymora-err-" + tag);
  const std::string command = "env " + environment + " '" + platform::ProgramFolder() +
                              "/kymora' " + arguments + " >'" +
                              (stdoutTo.empty() ? out.string() : stdoutTo) + "' 2>'" +
                              err.string() + "'";
  const int raw = std::system(command.c_str());
  ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                 stdoutTo.empty() ? ReadFile(out) : std::string(), ReadFile(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

// BackgroundKymora: the program started with its arguments, its standard error read line by
// line as it comes.
class BackgroundKymora {
 public:
  explicit BackgroundKymora(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    const std::string program = platform::ProgramFolder() + "/kymora";
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipeEnds[1], STDERR_FILENO);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      // The results are not looked at here.
      if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), STDOUT_FILENO);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(pipeEnds[1]);
    err_ = pipeEnds[0];
  }
  ~BackgroundKymora() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (err_ >= 0) close(err_);
  }
  BackgroundKymora(const BackgroundKymora&) = delete;
  BackgroundKymora& operator=(const BackgroundKymora&) = delete;

  bool Started() const { return pid_ > 0 && err_ >= 0; }

  // ReadLine(): the next line of the standard error without its newline; false at its end.
  bool ReadLine(std::string& line) {
    line.clear();
    char c = 0;
    while (read(err_, &c, 1) == 1) {
      err_text_ += c;
      if (c == '\n') return true;
      line += c;
    }
    return !line.empty();
  }
  void Signal(int signal) { kill(pid_, signal); }
  // Wait(): the exit status once the program ended (-1 when a signal ended it), with the
  // rest of its standard error read.
  int Wait() {
    std::string line;
    while (ReadLine(line)) {
    }
    int raw = 0;
    waitpid(pid_, &raw, 0);
    waited_ = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // Everything read of the standard error so far.
  const std::string& Err() const { return err_text_; }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  bool waited_ = false;
  std::string err_text_;
};

}  // namespace host_test
