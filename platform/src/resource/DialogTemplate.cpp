// The dialog template reader.
//
// Layout (little-endian, 16-bit words unless said): style (32), extended
// style (32), control count, x, y, cx, cy; menu, class and title fields;
// with DS_SETFONT the point size and the face; then each control on a
// 4-byte boundary (counted from the template's start): style (32),
// extended style (32), x, y, cx, cy, id, class field, title field, the
// number of creation-data bytes and those bytes.

#include "resource/DialogTemplate.h"

#include "resource/TemplateReader.h"

namespace platform {

namespace {

constexpr WORD kOrdinalMark = 0xFFFF;
constexpr WORD kFirstClassAtom = 0x80;

const WCHAR* const kPredefinedClasses[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};

// 0: absent; 0xFFFF: an ordinal follows; else a text starting with that word.
bool ReadName(TemplateReader& reader, TemplateName* name) {
  WORD first = 0;
  if (!reader.Word(&first))
    return false;
  if (first == 0)
    return true;
  name->present = true;
  if (first == kOrdinalMark) {
    name->isOrdinal = true;
    return reader.Word(&name->ordinal);
  }
  name->text += static_cast<char16_t>(first);
  return reader.Text(&name->text);
}

bool ReadBox(TemplateReader& reader, short* x, short* y, short* cx, short* cy) {
  return reader.Short(x) && reader.Short(y) && reader.Short(cx) && reader.Short(cy) && *cx >= 0 && *cy >= 0;
}

bool ReadControl(TemplateReader& reader, DialogControlTemplate* control) {
  if (!reader.AlignTo4() || !reader.Dword(&control->style) || !reader.Dword(&control->exStyle) ||
      !ReadBox(reader, &control->x, &control->y, &control->cx, &control->cy) || !reader.Word(&control->id))
    return false;
  TemplateName className;
  if (!ReadName(reader, &className) || !className.present)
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
  return ReadName(reader, &control->title) && reader.Word(&extra) && reader.Bytes(extra, &control->creationData);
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
      !ReadName(reader, &read.menu) || !ReadName(reader, &read.className))
    return false;
  TemplateName title;
  if (!ReadName(reader, &title) || title.isOrdinal)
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
