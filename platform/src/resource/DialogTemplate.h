// A dialog template (the RT_DIALOG resource) read into a description of the
// dialog and its controls, for the dialog manager.
//
// The reader never reads past the size it is given. It refuses a template
// that is cut short, has more than kMaxDialogControls controls, names a
// predefined class by an atom that does not exist, or has a negative size.
// It does not judge what the controls are: an unknown class name is the
// dialog manager's to refuse.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

constexpr int kMaxDialogControls = 1024;

// A menu, class or title field: absent, an ordinal (0xFFFF and a number) or
// a text.
struct TemplateName {
  bool present = false;
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::u16string text;
};

struct DialogControlTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  WORD id = 0;
  std::u16string className;  // the predefined atoms become their names
  TemplateName title;
  std::vector<BYTE> creationData;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  TemplateName menu;
  TemplateName className;
  std::u16string title;
  bool hasFont = false;
  WORD pointSize = 0;
  std::u16string fontFace;
  std::vector<DialogControlTemplate> controls;
};

// The class name of a predefined control atom (0x80 Button ... 0x85
// ComboBox), or null.
const WCHAR* PredefinedClassName(WORD atom);

// Reads a template of size bytes. False (and the result untouched) when it
// is damaged.
[[nodiscard]] bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* result);

}  // namespace platform
