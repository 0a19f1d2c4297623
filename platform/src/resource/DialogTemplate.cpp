// The dialog template reader.
//
// Layout (little-endian, 16-bit words unless said): style (32), extended
// style (32), control count, x, y, cx, cy; menu, class and title fields;
// with DS_SETFONT the point size and the face; then each control on a
// 4-byte boundary (counted from the template's start): style (32),
// extended style (32), x, y, cx, cy, id, class field, title field, the
// number of creation-data bytes and those bytes.

#include "resource/DialogTemplate.h"

#include "resource/ResourceFormat.h"

namespace platform {

namespace {

constexpr WORD kOrdinalMark = 0xFFFF;
constexpr WORD kFirstClassAtom = 0x80;

const WCHAR* const kPredefinedClasses[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};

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

  bool Text(std::u16string* text) {
    for (WORD c = 0; Word(&c);) {
      if (c == 0)
        return true;
      *text += static_cast<char16_t>(c);
    }
    return false;
  }

  // 0: absent; 0xFFFF: an ordinal follows; else a text starting with that word.
  bool Name(TemplateName* name) {
    WORD first = 0;
    if (!Word(&first))
      return false;
    if (first == 0)
      return true;
    name->present = true;
    if (first == kOrdinalMark) {
      name->isOrdinal = true;
      return Word(&name->ordinal);
    }
    name->text += static_cast<char16_t>(first);
    return Text(&name->text);
  }

  bool Bytes(size_t count, std::vector<BYTE>* bytes) {
    if (m_size - m_at < count)
      return false;
    bytes->assign(m_data + m_at, m_data + m_at + count);
    m_at += count;
    return true;
  }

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

bool ReadBox(TemplateReader& reader, short* x, short* y, short* cx, short* cy) {
  return reader.Short(x) && reader.Short(y) && reader.Short(cx) && reader.Short(cy) && *cx >= 0 && *cy >= 0;
}

bool ReadControl(TemplateReader& reader, DialogControlTemplate* control) {
  if (!reader.AlignTo4() || !reader.Dword(&control->style) || !reader.Dword(&control->exStyle) ||
      !ReadBox(reader, &control->x, &control->y, &control->cx, &control->cy) || !reader.Word(&control->id))
    return false;
  TemplateName className;
  if (!reader.Name(&className) || !className.present)
    return false;
  if (className.isOrdinal) {
    const WCHAR* name = PredefinedClassName(className.ordinal);
    if (!name)
      return false;
    control->className = name;
  } else {
    control->className = className.text;
  }
  WORD extra = 0;
  return reader.Name(&control->title) && reader.Word(&extra) && reader.Bytes(extra, &control->creationData);
}

}  // namespace

const WCHAR* PredefinedClassName(WORD atom) {
  if (atom < kFirstClassAtom || atom >= kFirstClassAtom + sizeof kPredefinedClasses / sizeof kPredefinedClasses[0])
    return nullptr;
  return kPredefinedClasses[atom - kFirstClassAtom];
}

bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* result) {
  if (!data)
    return false;
  TemplateReader reader(static_cast<const unsigned char*>(data), size);
  DialogTemplate read;
  WORD count = 0;
  if (!reader.Dword(&read.style) || !reader.Dword(&read.exStyle) || !reader.Word(&count) ||
      count > kMaxDialogControls || !ReadBox(reader, &read.x, &read.y, &read.cx, &read.cy) ||
      !reader.Name(&read.menu) || !reader.Name(&read.className))
    return false;
  TemplateName title;
  if (!reader.Name(&title) || title.isOrdinal)
    return false;
  read.title = title.text;
  if (read.style & DS_SETFONT) {
    read.hasFont = true;
    if (!reader.Word(&read.pointSize) || !reader.Text(&read.fontFace))
      return false;
  }
  read.controls.resize(count);
  for (DialogControlTemplate& control : read.controls) {
    if (!ReadControl(reader, &control))
      return false;
  }
  *result = std::move(read);
  return true;
}

}  // namespace platform
