// The host's side of the sdk string interface: the text of any IQMKString a module hands over,
// and the host's own string objects for the strings it hands out. Used by libZeb.so and
// libkymora.so, which hold no string library of the module.
#pragma once

#include <string>
#include <string_view>

#include "sdk/qmk_string_interface.h"

namespace Kymora {

// The kind the host's string objects report: any kind but kNativeStringKind, so that a module
// copies their text instead of taking them for its own layout.
inline constexpr int kHostStringKind = 1;

// TextOf(): the text of a string object, as many units as it reports (one-byte texts are read
// in the ANSI code page). Empty for null, or for an object that fails to report its text.
// Throws std::bad_alloc when the reported length cannot be held.
std::u16string TextOf(IQMKString* text);

// Utf8Of(): TextOf() in UTF-8.
std::string Utf8Of(IQMKString* text);

// TakeText(): TextOf() a string handed out with a reference, which it releases in any case.
std::u16string TakeText(IQMKString* text);

// MakeString(): a new host string object with one reference for the caller, holding text up to
// its first 0 unit (a string object's text is a C string). Throws std::bad_alloc.
IQMKString* MakeString(std::u16string_view text);

}  // namespace Kymora
