// Conversions between the platform's UTF-16 text and the host's UTF-8, for
// the layer's own use (host paths, environment, SQLite). Invalid sequences
// become U+FFFD; nothing is read past the given length.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

std::string ToUtf8(const WCHAR* text);                  // up to the NUL; null gives ""
std::string ToUtf8(const WCHAR* text, size_t length);  // exactly length code units
std::string ToUtf8(const std::u16string& text);
std::u16string FromUtf8(const char* text);
std::u16string FromUtf8(const std::string& text);

}  // namespace platform
