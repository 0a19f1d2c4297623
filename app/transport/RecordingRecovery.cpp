#include "app/transport/RecordingRecovery.h"

#include <aygshell.h>
#include <shlobj.h>

#include "app/transport/RecordingPath.h"
#include "app/settings/SettingsStore.h"
#include "audio/codecs/CodecDescriptor.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/engine/AudioEngine.h"
#include "audio/recorder/RecordingRepair.h"
#include "audio/recorder/RecordingsInProgress.h"
#include "filemanager/operations/CopiesInProgress.h"
#include "foundation/FileFinder.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

namespace {

// Only what the recorder makes: a hidden file, neither read-only nor a
// system file.
constexpr DWORD kNotRecordings = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM;

// The extension a recorder gives its files: one that an encoder writes.
bool HasRecordingExtension(CodecRegistry* registry, const WCHAR* name) {
  const WCHAR* dot = wcsrchr(name, u'.');
  if (!dot || !dot[1])
    return false;
  CodecInfo info;
  return registry->FindByExtension(dot + 1, kCodecTypeEncoder, &info, nullptr) != FALSE;
}

bool IsLeftBehindRecording(CodecRegistry* registry, const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !(entry.dwFileAttributes & kNotRecordings) &&
         HasRecordingExtension(registry, entry.cFileName);
}

}  // namespace

int RecoverFolder(CodecRegistry* registry, const WCHAR* folder, BOOL subfolders, const WCHAR* skipPath) {
  WCHAR pattern[MAX_PATH];
  if (!registry || !JoinPathIfFits(pattern, folder, u"*"))
    return 0;
  int recovered = 0;
  FileFinder finder;
  for (BOOL found = finder.First(pattern); found; found = finder.Next()) {
    const WIN32_FIND_DATAW& entry = finder.findData;
    WCHAR path[MAX_PATH];
    if (IsDotName(entry.cFileName) || !JoinPathIfFits(path, folder, entry.cFileName))
      continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (subfolders)
        recovered += RecoverFolder(registry, path, FALSE, skipPath);
      continue;
    }
    // Unlisted: only what is plainly a recording's unfinished file.
    if (!IsLeftBehindRecording(registry, entry) || (skipPath && _wcsicmp(path, skipPath) == 0) || !LooksCutOff(path))
      continue;
    if (SettleRecording(path) == RepairResult::kRecording)
      ++recovered;
  }
  return recovered;
}

int RecoverRecordings(CodecRegistry* registry, const WCHAR* card, const WCHAR* skipPath) {
  WCHAR folders[2][kSettingTextChars] = {};
  TheSettings.GetString(kSettingRecDir, folders[0]);
  if (!SHGetSpecialFolderPath(nullptr, folders[1], CSIDL_PERSONAL, FALSE) || _wcsicmp(folders[0], folders[1]) == 0)
    folders[1][0] = 0;
  // The listed ones first: wherever they were made, and known to be ours.
  int recovered = SettleListedRecordings(card, skipPath);
  for (const WCHAR* folder : folders) {
    if (folder[0] == u'\\' && (!card || LiesInFolder(folder, card)))
      recovered += RecoverFolder(registry, folder, TRUE, skipPath);
  }
  return recovered;
}

BOOL FormatRecoveredText(int count, WCHAR* out, int outChars) {
  if (count <= 0 || outChars <= 0)
    return FALSE;
  WCHAR format[kSharedTextBufferChars];
  LoadResString(count == 1 ? IDS_RECORDING_RECOVERED : IDS_RECORDINGS_RECOVERED, format, kSharedTextBufferChars);
  swprintf(out, static_cast<size_t>(outChars), format, count);
  return TRUE;
}

BOOL RecordingRecovery::Start(HWND mainWindow) {
  m_mainWindow = mainWindow;
  Recover(nullptr);
  if (!Create(u"static", WS_CHILD, nullptr, nullptr, mainWindow, 0))
    return FALSE;
  SHCHANGENOTIFYENTRY entry = {static_cast<DWORD>(SHCNE_DRIVEADD), const_cast<WCHAR*>(u"\\"), FALSE};
  return SHChangeNotifyRegister(Handle(), &entry);
}

void RecordingRecovery::Recover(const WCHAR* card) {
  // Copies that a pulled card cut off get their files put right first.
  SettleInterruptedCopies(card);
  CodecRegistry* registry = TheAudioEngine.GetCodecRegistry();
  if (!registry)
    return;
  const int recovered = RecoverRecordings(registry, card, TheRecordingPath.GetPath());
  registry->Release();
  if (recovered > 0)
    PostMessageW(m_mainWindow, kRecoveredMessage, static_cast<WPARAM>(recovered), 0);
}

LRESULT RecordingRecovery::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_FILECHANGEINFO)
    return Window::WindowProc(message, wParam, lParam);
  FILECHANGENOTIFY* notify = reinterpret_cast<FILECHANGENOTIFY*>(lParam);
  if (notify && notify->fci.wEventId == SHCNE_DRIVEADD && (notify->fci.uFlags & SHCNF_PATH) && notify->fci.dwItem1)
    Recover(reinterpret_cast<const WCHAR*>(notify->fci.dwItem1));
  if (notify)
    SHChangeNotifyFree(notify);
  return 0;
}
