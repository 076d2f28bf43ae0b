// `kymora demo`: the whole module driven on the built-in synthetic recording, step by step as
// the other subcommands drive it: the analysis with a template unit made in the Discriminator,
// the seven views as pictures, the data pad, the NEX export, the unit's channel as CSV and
// EDF, the saved document reopened and checked against the analysis, and the module's unit
// tests. Each step prints one line on the standard output ("views: 7 written to out/views");
// status lines and errors go to the standard error.
#pragma once

#include <string>

namespace kymora_cli {

// RunDemo(): every step into outFolder (made when missing). 0 when every step succeeded; 1 at
// the first that failed, named with its reason (the steps after it are not taken).
int RunDemo(const std::string& outFolder, const std::string& moduleName);

}  // namespace kymora_cli
