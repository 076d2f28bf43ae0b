/*
 * Loads a module and prints what the host's registries then hold. The listing is built as one
 * string from three registry queries and returned to the caller, so the same text can be had
 * without printing it. RunClasses adds the loading, the shutdown and the exit code around it.
 */
#include "host/cli/classes_command.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/module_session.h"
#include "host/cli/selftest_command.h"
#include "host/framework/unit_test_registry.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/codepage.h"
#include "platform/com/guid.h"

namespace kymora_cli {
namespace {

// The text is always "0x" and eight digits, 10 characters and a terminator, so it fits the buffer:
// 26 gives 0x0000001A.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::string RegistrationListing() {
  const std::vector<zeb::ClassObjectInfo> classes = zeb::RegisteredClassObjects();
  std::string text =
      "Registered class objects, in registration order: " + std::to_string(classes.size()) + "\n";
  for (const zeb::ClassObjectInfo& info : classes) {
    text += "  " + Hex(info.typeId) + "  " + platform::Utf16ToUtf8(info.name) + "  " +
            (info.category ? FormatGuidNarrow(*info.category) : std::string("no category")) +
            "\n";
  }
  const std::vector<zeb::MessageClassInfo> messages = zeb::RegisteredMessageClasses();
  text += "Message classes, in registration order: " + std::to_string(messages.size()) + "\n";
  for (const zeb::MessageClassInfo& info : messages)
    text += "  " + Hex(info.id) + "  " + platform::Utf16ToUtf8(info.name) + "\n";
  return text + SelftestListing(zeb::ListUnitTests());
}

int RunClasses(const std::string& moduleName) {
  try {
    ModuleSession session;
    if (!session.Load(moduleName)) return kExitFailed;
    // The registries are read while the module is still loaded. The listing is a string of its
    // own, so it can be printed after the shutdown.
    const std::string listing = RegistrationListing();
    session.Shutdown();
    return WriteStandardOutput(listing) ? kExitDone : kExitFailed;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kymora: %s\n", error.what());
    return kExitFailed;
  }
}

}  // namespace kymora_cli
