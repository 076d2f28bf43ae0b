/*
 * Packs a module's two version texts into one block of bytes, registers it as a resource, and
 * unpacks it again on look-up. PutText and TakeText have to agree on the layout and be called in
 * the same order, file version first, as nothing in the bytes says which text is which.
 */
#include "platform/win32/version_resource.h"

#include <vector>

namespace platform {
namespace {

const WORD kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

// "0.1.0" becomes 14 bytes: 5 0 0 0, then two bytes for each unit, low byte first.
void PutText(std::vector<BYTE>& bytes, const std::u16string& text) {
  const auto length = static_cast<uint32_t>(text.size());
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(length >> shift));
  for (char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
}

// The text at offset, which moves past it; none when the bytes end inside it.
std::optional<std::u16string> TakeText(const BYTE* bytes, size_t size, size_t& offset) {
  // offset does not pass size, so the subtraction cannot wrap.
  if (size - offset < 4) return std::nullopt;
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= uint32_t{bytes[offset + i]} << (8 * i);
  offset += 4;
  // Halving the bytes left, instead of doubling length, keeps a huge length from overflowing the
  // test.
  if ((size - offset) / 2 < length) return std::nullopt;
  std::u16string text;
  for (uint32_t i = 0; i < length; ++i, offset += 2)
    text.push_back(static_cast<char16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
  return text;
}

}  // namespace

void RegisterVersionResource(HMODULE module, const ModuleVersion& version) {
  std::vector<BYTE> bytes;
  PutText(bytes, version.fileVersion);
  PutText(bytes, version.description);
  RegisterResource(module, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), kNeutral, bytes);
}

std::optional<ModuleVersion> FindVersionResource(HMODULE module) {
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  if (!resource) return std::nullopt;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  const size_t size = SizeofResource(module, resource);
  if (!bytes) return std::nullopt;
  size_t offset = 0;
  std::optional<std::u16string> fileVersion = TakeText(bytes, size, offset);
  // A failed first text leaves offset at no text's start, so the second is not tried.
  std::optional<std::u16string> description =
      fileVersion ? TakeText(bytes, size, offset) : std::nullopt;
  if (!description) return std::nullopt;
  return ModuleVersion{std::move(*fileVersion), std::move(*description)};
}

}  // namespace platform
