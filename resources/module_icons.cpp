#include "resources/module_icons.h"

#include <string>

#include "resources/embedded_file.h"

// Written by the build from icons/ (cmake/EmbedFiles.cmake).
extern const EmbeddedFile kModuleIconFiles[];
extern const size_t kModuleIconFilesCount;

namespace {

struct IconFiles {
  unsigned id;
  const char* stem;  // icons/<stem>.png and .svg
};

constexpr IconFiles kIcons[] = {
    {IconId::kDiscriminator, "icon_118_discriminator"},
    {IconId::kViewsMenu, "icon_119_views"},
    {IconId::kAnalyze, "icon_123_analyze"},
    {IconId::kSettings, "icon_124_settings"},
};

}  // namespace

void RegisterModuleIcons(HMODULE module) {
  const LANGID neutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  for (const IconFiles& icon : kIcons) {
    const std::string stem(icon.stem);
    const auto png = FindEmbeddedFile(kModuleIconFiles, kModuleIconFilesCount, stem + ".png");
    const auto svg = FindEmbeddedFile(kModuleIconFiles, kModuleIconFilesCount, stem + ".svg");
    // The type by text: this runs before the library's other statics.
    platform::RegisterResource(module, kPngResourceType, MAKEINTRESOURCEW(icon.id), neutral, png);
    platform::RegisterResource(module, kSvgResourceType, MAKEINTRESOURCEW(icon.id), neutral, svg);
  }
}
