/*
 * Lets the user type or browse for the file to play. The path is copied in by the constructor,
 * edited in the text field, and copied back to m_path only on Done, so after a cancel m_path still
 * holds the initial path. Browse changes just the field. Its file filter is built from the
 * extensions of the registered decoders in two passes, one to measure and one to write.
 */
#include "scheduler/PlayEventDialog.h"

#include "audio/codecs/CodecDescriptor.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/engine/AudioEngine.h"
#include "filemanager/dialogs/FileDialogs.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"
#include "scheduler/EventDialogLayout.h"

#include <cstring>
#include <new>

namespace {

const WCHAR kPatternStart[] = u"*.";
constexpr WCHAR kPatternEnd = u';';
constexpr int kGap = 3;
constexpr int kTitleChars = 64;

// Walks the extensions of every decoder, writing into out while they fit
// its capacity; the units all of them need.
size_t PutPatterns(CodecRegistry* registry, WCHAR* out, size_t capacity) {
  const size_t startChars = wcslen(kPatternStart);
  size_t used = 0;
  CodecInfo info;
  const int count = registry->GetCount();
  for (int index = 0; index < count; ++index) {
    if (!registry->GetEntry(&info, index) || info.type != kCodecTypeDecoder)
      continue;
    // The extensions are consecutive terminated strings, and an empty one ends the list.
    for (const WCHAR* extension = info.extensions; *extension; extension += wcslen(extension) + 1) {
      const size_t length = wcslen(extension);
      // The extension mp3 becomes *.mp3; and takes 2 + 3 + 1 = 6 units. A pattern that does not
      // fit is skipped but still counted, which lets the caller notice the shortage.
      if (out && used + startChars + length + 1 <= capacity) {
        memcpy(out + used, kPatternStart, startChars * sizeof(WCHAR));
        memcpy(out + used + startChars, extension, length * sizeof(WCHAR));
        out[used + startChars + length] = kPatternEnd;
      }
      used += startChars + length + 1;
    }
  }
  return used;
}

}  // namespace

PlayEventDialog::PlayEventDialog(HWND parent, const WCHAR* path) : Dialog(IDD_PLAY_EVENT, parent), m_path() {
  ScrollWhenTooHigh();
  if (path)
    wcsncpy(m_path, path, MAX_PATH - 1);
}

// Returns a new array that the caller frees with delete[], or null. The registry reference stays
// the caller's.
WCHAR* PlayEventDialog::BuildFilter(CodecRegistry* registry, size_t* chars) {
  if (!registry || !chars)
    return nullptr;
  WCHAR description[MAX_PATH];
  LoadResString(IDS_AUDIO_FORMATS, description, MAX_PATH);
  const size_t descriptionChars = wcslen(description) + 1;
  const size_t patternChars = PutPatterns(registry, nullptr, 0);
  // A filter is a description and its patterns, each terminated, with one more zero closing the
  // list. A description of 5 characters and the single extension mp3 need 6 + 6 + 2 = 14 units.
  const size_t total = descriptionChars + patternChars + 2;
  WCHAR* filter = new (std::nothrow) WCHAR[total];
  if (!filter)
    return nullptr;
  memcpy(filter, description, descriptionChars * sizeof(WCHAR));
  // A library loaded meanwhile may have added decoders: then the patterns
  // no longer fit and the filter is not built.
  if (PutPatterns(registry, filter + descriptionChars, patternChars) != patternChars) {
    delete[] filter;
    return nullptr;
  }
  // For those 14 units, the zeros at 12 and 13 end the patterns and the list.
  filter[total - 2] = 0;
  filter[total - 1] = 0;
  *chars = total;
  return filter;
}

BOOL PlayEventDialog::Browse() {
  CodecRegistry* registry = TheAudioEngine.GetCodecRegistry();
  size_t filterChars = 0;
  // Without a registry the dialog offers all files.
  WCHAR* filter = BuildFilter(registry, &filterChars);
  // The filter holds copies of the extensions, so the registry is no longer needed once it is
  // built.
  if (registry)
    registry->Release();
  WCHAR file[MAX_PATH] = u"";
  // The same buffer carries the field's current text into the dialog and the chosen path out.
  GetDlgItemTextW(m_hwnd, IDC_PLAY_EVENT_PATH, file, MAX_PATH);
  WCHAR title[kTitleChars];
  LoadResString(IDS_OPEN_FILE_TITLE, title, kTitleChars);
  FileDialogParams params = {};
  params.lStructSize = sizeof params;
  params.hwndOwner = m_hwnd;
  params.hInstance = GetModuleHandleW(nullptr);
  params.lpstrFilter = filter;
  params.lpstrFile = file;
  params.nMaxFile = MAX_PATH;
  params.lpstrTitle = title;
  const BOOL chosen = ShowOpenDialog(&params);
  // Freed only now because params points to it while the dialog is open; deleting null is allowed.
  delete[] filter;
  if (chosen)
    SetDlgItemTextW(m_hwnd, IDC_PLAY_EVENT_PATH, file);
  return chosen;
}

BOOL PlayEventDialog::OnInitDialog() {
  InitFullScreen(IDM_PLAY_EVENT);
  SetItemBold(IDC_EVENT_ACTION_LABEL);
  // Typed text is limited to what m_path can hold along with its terminator.
  SendDlgItemMessageW(m_hwnd, IDC_PLAY_EVENT_PATH, EM_LIMITTEXT, MAX_PATH - 1, 0);
  SetDlgItemTextW(m_hwnd, IDC_PLAY_EVENT_PATH, m_path);
  Layout();
  return Dialog::OnInitDialog();
}

void PlayEventDialog::Layout() {
  Dialog::Layout();
  LayOutLabelAndField(m_hwnd, IDC_EVENT_ACTION_LABEL, IDC_PLAY_EVENT_PATH, kGap, 0);
}

BOOL PlayEventDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_PLAY_EVENT_BROWSE:
      Browse();
      return 1;
    case IDOK:
    case kDoneCommand:
      // The caller reads the path after DoModal returns, when the field no longer exists, so it is
      // saved before EndDialog.
      GetDlgItemTextW(m_hwnd, IDC_PLAY_EVENT_PATH, m_path, MAX_PATH);
      EndDialog(IDOK);
      return 1;
    default:
      return Dialog::OnCommand(wParam, lParam);
  }
}
