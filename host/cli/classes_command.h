// `kymora classes`: what the loaded module registered with the host, in registration order:
// every class object (type id, name, category; the host's own come first), then the message
// classes (id, name), then the unit tests (name, author, time limit). Results go to the
// standard output; the exit code is 0, or 1 when the module cannot be loaded or the output
// cannot be written.
#pragma once

#include <string>

namespace kymora_cli {

int RunClasses(const std::string& moduleName);

// RegistrationListing(): the three lists as RunClasses prints them, from what the host holds.
std::string RegistrationListing();

}  // namespace kymora_cli
