// Reading the little-endian words, texts and blocks of a dialog or menu
// template within its size: every read checks what is left first, so a
// template cut short fails and nothing past its end is read.
#pragma once

#include "resource/ResourceFormat.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

class TemplateReader {
 public:
  TemplateReader(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}

  bool Word(WORD* value) {
    if (m_size - m_at < 2)
      return false;
    *value = resformat::ReadU16(m_data + m_at);
    m_at += 2;
    return true;
  }

  bool Short(short* value) {
    WORD word = 0;
    if (!Word(&word))
      return false;
    *value = static_cast<short>(word);
    return true;
  }

  bool Dword(DWORD* value) {
    if (m_size - m_at < 4)
      return false;
    *value = resformat::ReadU32(m_data + m_at);
    m_at += 4;
    return true;
  }

  // A NUL-terminated UTF-16 text, appended to *text.
  bool Text(std::u16string* text) {
    for (WORD c = 0; Word(&c);) {
      if (c == 0)
        return true;
      *text += static_cast<char16_t>(c);
    }
    return false;
  }

  bool Bytes(size_t count, std::vector<BYTE>* bytes) {
    if (m_size - m_at < count)
      return false;
    bytes->assign(m_data + m_at, m_data + m_at + count);
    m_at += count;
    return true;
  }

  // To the next 4-byte boundary, counted from the template's start.
  bool AlignTo4() {
    size_t aligned = (m_at + 3) & ~static_cast<size_t>(3);
    if (aligned > m_size)
      return false;
    m_at = aligned;
    return true;
  }

 private:
  const unsigned char* m_data;
  size_t m_size;
  size_t m_at = 0;
};

}  // namespace platform
