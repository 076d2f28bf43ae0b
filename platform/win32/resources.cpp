/*
 * Keeps resources in nested maps, from module to type to name to language, and answers the Win32
 * lookup calls from them. Registration copies the bytes into a Resource, whose address then serves
 * as the handle. A caller finds a handle and passes it to LoadResource or SizeofResource, which
 * check it against the set of live addresses first. String tables are stored as RT_STRING
 * resources of 16 texts, so LoadStringW uses the same lookup. One shared mutex guards the maps and
 * the live set together: lookups share it, changes hold it alone.
 */
#include "platform/win32/resources.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/com/codepage.h"
#include "platform/com/library.h"
#include "platform/com/sync.h"

namespace {

// A resource type or name: a number, or an upper-cased text (names match without case).
struct NameKey {
  // Zero marks a text key, since MakeKey refuses the number 0; a number key leaves the text empty.
  WORD id = 0;
  std::u16string text;
  auto operator<=>(const NameKey&) const = default;
};

// Turns a type or name argument into a map key, or into nothing for a null pointer, the number 0
// or an empty text. Lookup and registration both build their keys here, so a resource registered
// as "#12" is found by MAKEINTRESOURCEW(12).
std::optional<NameKey> MakeKey(LPCWSTR name) {
  if (!name) return std::nullopt;
  if (IS_INTRESOURCE(name)) {
    const WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
    if (id == 0) return std::nullopt;
    return NameKey{id, {}};
  }
  const std::u16string_view text(name);
  if (text.empty()) return std::nullopt;
  // "#123" names the number 123, as in resource scripts.
  if (text[0] == u'#' && text.size() > 1 && text.size() <= 6 &&
      std::all_of(text.begin() + 1, text.end(),
                  [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    // At most five digits get here, so the value cannot overflow. "#0" and "#70000" lie outside 1
    // to 0xFFFF and stay texts.
    uint32_t value = 0;
    for (char16_t c : text.substr(1)) value = value * 10 + (c - u'0');
    if (value >= 1 && value <= 0xFFFF) return NameKey{static_cast<WORD>(value), {}};
  }
  NameKey key;
  key.text.reserve(text.size());
  for (char16_t c : text) key.text += platform::AsciiUpper(c);
  return key;
}

struct Resource {
  std::unique_ptr<BYTE[]> data;  // never null, also for no bytes, so LoadResource can succeed
  // The registered byte count: 0 for an empty resource, although data then holds one byte.
  DWORD size = 0;
};

using LanguageMap = std::map<LANGID, std::unique_ptr<Resource>>;
using NameMap = std::map<NameKey, LanguageMap>;
using TypeMap = std::map<NameKey, NameMap>;

struct Registry {
  std::shared_mutex mutex;
  std::map<HMODULE, TypeMap> modules;
  // Addresses of the resources held in modules. A handle is searched for here before it is
  // dereferenced, so a removed one is refused, not read. Whoever changes modules must change this
  // set under the same unique lock.
  std::unordered_set<const Resource*> live;
};

// Never destroyed: modules may remove their resources while the process exits.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// The program's own handle stands for the same resources as the null handle.
HMODULE Normalize(HMODULE module) {
  // Both storing and looking up must pass through here, or the program's resources would be split
  // between two map entries.
  static const HMODULE program = GetModuleHandleW(nullptr);
  return module == program ? nullptr : module;
}

HRSRC ToHandle(const Resource* resource) {
  return reinterpret_cast<HRSRC>(const_cast<Resource*>(resource));
}

const Resource* FromHandle(HRSRC handle) { return reinterpret_cast<const Resource*>(handle); }

// The system's choice among the languages of one resource.
const Resource* SystemChoice(const LanguageMap& languages) {
  const LANGID kOrder[] = {
      MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT),
      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
  };
  for (LANGID language : kOrder) {
    auto it = languages.find(language);
    if (it != languages.end()) return it->second.get();
  }
  // The map is ordered by language number, so the lowest English variant wins, such as 0x0809
  // ahead of 0x0C09.
  for (const auto& [language, resource] : languages)
    if (PRIMARYLANGID(language) == LANG_ENGLISH) return resource.get();
  // With only German (0x0407) and French (0x040C) registered, this gives German.
  return languages.empty() ? nullptr : languages.begin()->second.get();
}

// Looks a resource up under the shared lock; `exact` false means the system's choice.
HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language, bool exact) {
  try {
    const std::optional<NameKey> typeKey = MakeKey(type);
    if (!typeKey) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return nullptr;
    }
    const std::optional<NameKey> nameKey = MakeKey(name);
    if (!nameKey) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    Registry& registry = TheRegistry();
    // Held until return. The handle is a bare address, so it outlasts the lock but not the
    // resource's registration.
    std::shared_lock lock(registry.mutex);
    auto moduleIt = registry.modules.find(Normalize(module));
    if (moduleIt == registry.modules.end()) {
      SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
      return nullptr;
    }
    auto typeIt = moduleIt->second.find(*typeKey);
    if (typeIt == moduleIt->second.end()) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return nullptr;
    }
    auto nameIt = typeIt->second.find(*nameKey);
    if (nameIt == typeIt->second.end()) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    const Resource* found = nullptr;
    if (exact) {
      auto it = nameIt->second.find(language);
      if (it != nameIt->second.end()) found = it->second.get();
    } else {
      found = SystemChoice(nameIt->second);
    }
    // Reached without a result only by an exact search: StoreLocked leaves no empty language map,
    // so the system's choice finds something.
    if (!found) {
      SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
      return nullptr;
    }
    return ToHandle(found);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Turns a handle back into its resource, or null if it is not registered now. Only the address is
// compared, so a stale handle is not read through.
const Resource* LiveResource(HRSRC handle) {
  Registry& registry = TheRegistry();
  std::shared_lock lock(registry.mutex);
  const Resource* resource = FromHandle(handle);
  return handle && registry.live.count(resource) ? resource : nullptr;
}

std::unique_ptr<Resource> MakeResource(std::span<const BYTE> bytes) {
  // The size must fit the DWORD that SizeofResource returns.
  if (bytes.size() > 0xFFFFFFFFu) throw std::invalid_argument("resource too large");
  auto resource = std::make_unique<Resource>();
  resource->data = std::make_unique<BYTE[]>(std::max<size_t>(bytes.size(), 1));
  if (!bytes.empty()) std::memcpy(resource->data.get(), bytes.data(), bytes.size());
  resource->size = static_cast<DWORD>(bytes.size());
  return resource;
}

// Stores (or with null, removes) one registration; the caller holds the unique lock.
void StoreLocked(Registry& registry, HMODULE module, const NameKey& type, const NameKey& name,
                 LANGID language, std::unique_ptr<Resource> resource) {
  // Missing levels are created here even for a removal; the clean-up at the end takes them away
  // again.
  TypeMap& types = registry.modules[module];
  LanguageMap& languages = types[type][name];
  auto it = languages.find(language);
  if (it != languages.end()) {
    registry.live.erase(it->second.get());
    languages.erase(it);
  }
  if (resource) {
    registry.live.insert(resource.get());
    languages.emplace(language, std::move(resource));
    return;
  }
  // Drop maps left empty, so that lookups report the missing level correctly.
  if (languages.empty()) types[type].erase(name);
  // The clean-up runs from the inside out, as each level can only become empty after the one below
  // it. The module goes last because types refers into its entry.
  if (types[type].empty()) types.erase(type);
  if (types.empty()) registry.modules.erase(module);
}

// The 16 texts of a string-table block, as stored.
using BlockTexts = std::array<std::u16string, 16>;

// Copies the texts, so they stay valid when the old block is replaced. Null gives 16 empty texts,
// which lets a new block be merged like an existing one.
BlockTexts DecodeBlock(const Resource* block) {
  BlockTexts texts;
  if (!block) return texts;
  for (unsigned i = 0; i < 16; ++i)
    texts[i] = std::u16string(platform::StringInBlock(block->data.get(), block->size, i));
  return texts;
}

// Writes each text as a 16-bit length and its units, low byte first, without a terminator. "Hi"
// alone in slot 0 gives 02 00 48 00 69 00 and then fifteen zero lengths, 36 bytes in all. Empty
// texts keep their length unit because readers count entries from the start.
std::vector<BYTE> EncodeBlock(const BlockTexts& texts) {
  std::vector<BYTE> bytes;
  auto put = [&bytes](char16_t unit) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  };
  for (const std::u16string& text : texts) {
    put(static_cast<char16_t>(text.size()));
    for (char16_t unit : text) put(unit);
  }
  return bytes;
}

}  // namespace

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  // Any other language must match exactly, with no fallback, even 0x0400 (neutral with
  // SUBLANG_DEFAULT).
  const bool exact = language != MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  return Find(module, type, name, language, exact);
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  return Find(module, type, name, 0, false);
}

// The handle alone identifies the resource, so the module is ignored. The answer is the registry's
// own memory, not a copy.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  const Resource* found = LiveResource(resource);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return found->data.get();
}

void* LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  const Resource* found = LiveResource(resource);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return found->size;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax) {
  if (!buffer || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view text;
  if (id <= 0xFFFF) {
    // Blocks are numbered from 1 and the low four bits give the slot: id 100 is in block 7, slot
    // 4.
    HRSRC block = FindResourceW(module, MAKEINTRESOURCEW((id >> 4) + 1), RT_STRING);
    if (block) {
      const void* data = LockResource(LoadResource(module, block));
      if (data) text = platform::StringInBlock(data, SizeofResource(module, block), id & 15);
    }
  }
  if (bufferMax == 0) {
    if (text.empty()) return 0;
    const WCHAR* pointer = text.data();
    // Here buffer is really the address of a pointer variable, so the pointer's bytes are stored
    // there instead of text.
    std::memcpy(buffer, &pointer, sizeof pointer);
    return static_cast<int>(text.size());
  }
  // bufferMax is at least 1 here. With bufferMax 4, "Hello" becomes "Hel" and the answer is 3.
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(bufferMax) - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  // An empty text and a missing one cannot be told apart here, so both set the error.
  if (text.empty()) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return static_cast<int>(n);
}

namespace platform {

// Entries can only be reached by walking from the first, each length telling where the next
// begins. The view points into the block and is valid only as long as the block is.
std::u16string_view StringInBlock(const void* block, DWORD size, unsigned index) {
  if (!block || index > 15) return {};
  const BYTE* bytes = static_cast<const BYTE*>(block);
  const size_t units = size / 2;
  auto unitAt = [bytes](size_t i) {
    return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  };
  size_t pos = 0;
  for (unsigned i = 0;; ++i) {
    if (pos >= units) return {};
    const size_t count = unitAt(pos);
    // An entry that runs past the block is damaged: treated as missing.
    if (count > units - pos - 1) return {};
    if (i == index)
      return std::u16string_view(reinterpret_cast<const char16_t*>(bytes + 2 * (pos + 1)), count);
    // Steps over the length unit and the text: after "Hi" at unit 0, the next entry is at unit 3.
    pos += count + 1;
  }
}

void RegisterResource(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language,
                      std::span<const BYTE> data) {
  const std::optional<NameKey> typeKey = MakeKey(type);
  const std::optional<NameKey> nameKey = MakeKey(name);
  if (!typeKey || !nameKey) throw std::invalid_argument("resource without a type or name");
  // The copy is made before the lock is taken, so a refused size leaves the registry unchanged and
  // lookups do not wait for the copying.
  std::unique_ptr<Resource> resource = MakeResource(data);
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  StoreLocked(registry, Normalize(module), *typeKey, *nameKey, language, std::move(resource));
}

void RegisterStringTable(HMODULE module, LANGID language,
                         std::span<const StringTableEntry> entries) {
  // Grouping lets each block be decoded and stored once. The loop checks all entries before the
  // first is stored, so a refused one changes nothing.
  std::map<WORD, std::vector<const StringTableEntry*>> byBlock;
  for (const StringTableEntry& entry : entries) {
    if (entry.id > 0xFFFF) throw std::invalid_argument("string id above 0xFFFF");
    if (entry.text.size() > 0xFFFF) throw std::invalid_argument("string longer than 0xFFFF units");
    byBlock[static_cast<WORD>((entry.id >> 4) + 1)].push_back(&entry);
  }
  module = Normalize(module);
  const NameKey typeKey{static_cast<WORD>(reinterpret_cast<uintptr_t>(RT_STRING)), {}};
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  for (const auto& [blockId, blockEntries] : byBlock) {
    const NameKey nameKey{blockId, {}};
    const Resource* old = nullptr;
    auto moduleIt = registry.modules.find(module);
    if (moduleIt != registry.modules.end()) {
      auto typeIt = moduleIt->second.find(typeKey);
      if (typeIt != moduleIt->second.end()) {
        auto nameIt = typeIt->second.find(nameKey);
        if (nameIt != typeIt->second.end()) {
          auto it = nameIt->second.find(language);
          if (it != nameIt->second.end()) old = it->second.get();
        }
      }
    }
    BlockTexts texts = DecodeBlock(old);
    // Entries are applied in the order given, so the last of several with the same id wins.
    for (const StringTableEntry* entry : blockEntries) texts[entry->id & 15] = entry->text;
    const bool empty =
        std::all_of(texts.begin(), texts.end(), [](const std::u16string& t) { return t.empty(); });
    std::unique_ptr<Resource> block;
    // A block left with 16 empty texts stays null, which makes StoreLocked remove it.
    if (!empty) {
      const std::vector<BYTE> bytes = EncodeBlock(texts);
      block = MakeResource(bytes);
    }
    StoreLocked(registry, module, typeKey, nameKey, language, std::move(block));
  }
}

void RegisterStringTable(HMODULE module, LANGID language,
                         std::initializer_list<StringTableEntry> entries) {
  RegisterStringTable(module, language,
                      std::span<const StringTableEntry>(entries.begin(), entries.size()));
}

void UnregisterModuleResources(HMODULE module) {
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  auto it = registry.modules.find(Normalize(module));
  if (it == registry.modules.end()) return;
  // The live set is cleared of these addresses first, because erasing the module destroys the
  // resources they point to.
  for (const auto& [type, names] : it->second)
    for (const auto& [name, languages] : names)
      for (const auto& [language, resource] : languages) registry.live.erase(resource.get());
  registry.modules.erase(it);
}

}  // namespace platform
