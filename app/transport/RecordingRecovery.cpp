/*
 * Settles interrupted copies and recordings, once for all places at start and then for each card
 * the shell reports. Start stores the main window before the first Recover, which posts its count
 * there, and only then creates the child window that WindowProc serves and registers it for card
 * notices.
 */
#include "app/transport/RecordingRecovery.h"

#include <aygshell.h>
#include <shlobj.h>

#include "app/settings/RecordingPath.h"
#include "audio/recorder/RecordingsInProgress.h"
#include "filemanager/operations/CopiesInProgress.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

int RecoverRecordings(const WCHAR* card, const WCHAR* skipPath) {
  return SettleListedRecordings(card, skipPath);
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
  // Storage cards appear as folders directly under the root, so its subfolders need no watching.
  SHCHANGENOTIFYENTRY entry = {static_cast<DWORD>(SHCNE_DRIVEADD), const_cast<WCHAR*>(u"\\"), FALSE};
  return SHChangeNotifyRegister(Handle(), &entry);
}

void RecordingRecovery::Recover(const WCHAR* card) {
  // Copies that a pulled card cut off get their files put right first.
  SettleInterruptedCopies(card);
  const int recovered = RecoverRecordings(card, TheRecordingPath.GetPath());
  // Posted rather than sent, so the main window handles it from its message loop, after Start or
  // the notice is done.
  if (recovered > 0)
    PostMessageW(m_mainWindow, kRecoveredMessage, static_cast<WPARAM>(recovered), 0);
}

LRESULT RecordingRecovery::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_FILECHANGEINFO)
    return Window::WindowProc(message, wParam, lParam);
  FILECHANGENOTIFY* notify = reinterpret_cast<FILECHANGENOTIFY*>(lParam);
  if (notify && notify->fci.wEventId == SHCNE_DRIVEADD && (notify->fci.uFlags & SHCNF_PATH) && notify->fci.dwItem1)
    Recover(reinterpret_cast<const WCHAR*>(notify->fci.dwItem1));
  // The card path passed to Recover lies in this notice, so it is freed only afterwards, and also
  // when the event was not acted on.
  if (notify)
    SHChangeNotifyFree(notify);
  return 0;
}
