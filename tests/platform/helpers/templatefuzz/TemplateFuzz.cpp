// Fuzz target of the dialog and menu template readers, which read what
// language modules hold: the first byte chooses the reader, the rest is the
// template. The readers must refuse or read without leaving the bytes.
#include "resource/DialogTemplate.h"
#include "resource/MenuTemplate.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  // A copy of exactly the template's size, so a read past it is caught.
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (data[0] % 2 == 0) {
    platform::DialogTemplate dialog;
    if (platform::ParseDialogTemplate(bytes.data(), bytes.size(), &dialog) &&
        dialog.controls.size() > platform::kMaxDialogControls)
      __builtin_trap();
  } else {
    std::vector<platform::MenuTemplateItem> items;
    (void)platform::ParseMenuTemplate(bytes.data(), static_cast<DWORD>(bytes.size()), &items);
  }
  return 0;
}
