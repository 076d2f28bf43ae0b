// The kymora program, run as a person runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/library.h"

namespace {

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the kymora program beside this test with the arguments (and environment settings in
// front of the program, as the shell takes them).
ProgramRun RunKymora(const std::string& arguments, const std::string& environment = "") {
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  const std::string tag = std::to_string(getpid());
  const std::filesystem::path out = temp / ("kymora-out-" + tag);
  const std::filesystem::path err = temp / ("kymora-err-" + tag);
  const std::string command = "env " + environment + " '" + platform::ProgramFolder() +
                              "/kymora' " + arguments + " >'" + out.string() + "' 2>'" +
                              err.string() + "'";
  const int raw = std::system(command.c_str());
  ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

TEST(Kymora, DemoListsTheRegisteredClassObjectsNewestFirst) {
  const ProgramRun run = RunKymora("demo --module libneuvane_test_module.so");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // In a fresh process the first family asked (by class C, registered first) gets 0x0100.
  const std::string expected =
      "Loaded " + platform::ProgramFolder() +
      "/libneuvane_test_module.so\n"
      "Registered class objects, newest first: 3\n"
      "  0x01000003  Test class C  {5B0F3A52-7C1E-4C3B-9A61-2F7D0C8E4A13}\n"
      "  0x01010002  Test class B  no category\n"
      "  0x01000001  Test class A  {5B0F3A52-7C1E-4C3B-9A61-2F7D0C8E4A13}\n";
  EXPECT_EQ(run.out, expected);
}

TEST(Kymora, DemoLoadsTheNeuvaneModuleByDefault) {
  const ProgramRun run = RunKymora("demo");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("/libneuvane.so\nRegistered class objects, newest first: 0\n"),
            std::string::npos)
      << run.out;
}

TEST(Kymora, FindsTheModuleInTheFolderTheVariableNames) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("kymora-path-" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::create_symlink(fs::path(platform::ProgramFolder()) / "libneuvane_test_module.so",
                     folder / "libneuvane.so");
  const ProgramRun run = RunKymora("demo", "KYMORA_MODULE_PATH='" + folder.string() + "'");
  fs::remove_all(folder);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Loaded " + (folder / "libneuvane.so").string() + "\n", 0), 0u)
      << run.out;
  EXPECT_NE(run.out.find("newest first: 3"), std::string::npos) << run.out;
}

TEST(Kymora, AMissingModuleIsAOneLineError) {
  const ProgramRun run = RunKymora("demo --module libnosuchmodule.so", "KYMORA_MODULE_PATH=/nowhere");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kymora: module libnosuchmodule.so not found (looked in /nowhere, " +
                         platform::ProgramFolder() + ")\n");
}

TEST(Kymora, NoCommandIsAUsageError) {
  const ProgramRun run = RunKymora("");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("A subcommand is required"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
