/*
 * Waits in a message loop of its own for one key press and answers it as a number. OnInitDialog
 * makes the dialog the manager's target window; the loop offers messages to the manager before
 * dispatching them, and WindowProc takes the key report, keeps the key and ends the dialog.
 * OnDestroy gives the target back to the window that had it before. The dialog uses the manager
 * unchecked, so RunCaptureButtonDialog turns null away first.
 */
#include "foundation/CaptureButtonDialog.h"

#include "foundation/DialogUnits.h"
#include "foundation/HwKeyManager.h"
#include "foundation/LayoutScale.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

CaptureButtonDialog::CaptureButtonDialog(HWND parent, HwKeyManager* manager, UINT commandNameId)
    : Dialog(IDD_CAPTURE_BUTTON, parent), m_manager(manager), m_commandNameId(commandNameId) {}

BOOL CaptureButtonDialog::OnInitDialog() {
  WCHAR prompt[kSharedTextBufferChars];
  WCHAR name[kSharedTextBufferChars];
  LoadResString(IDS_PRESS_BUTTON_FOR, prompt, kSharedTextBufferChars);
  LoadResString(m_commandNameId, name, kSharedTextBufferChars);
  // Room for both full strings, the two quotation marks and the terminating null.
  WCHAR text[2 * kSharedTextBufferChars + 3];
  wsprintfW(text, u"%s\"%s\"", prompt, name);
  SetWindowTextW(Item(IDC_CAPTURE_BUTTON_TEXT), text);
  m_capturedKey = 0;
  m_previousTarget = m_manager->SetTargetWindow(m_hwnd);
  m_manager->GrabAll();
  m_manager->ClearPressed();
  InitFullScreen(IDR_MENUBAR_CAPTURE_BUTTON);
  SetForegroundWindow(m_hwnd);
  SetFocus(m_hwnd);
  return 1;
}

LRESULT CaptureButtonDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_GETDLGCODE can carry a pointer to the message being asked about, or null. A key report
  // wrapped this way is unpacked and handled like one that came directly.
  const MSG* inner = message == WM_GETDLGCODE ? reinterpret_cast<const MSG*>(lParam) : nullptr;
  if (inner && inner->message == kHwKeyPressed) {
    message = inner->message;
    wParam = inner->wParam;
  }
  if (message == kHwKeyPressed) {
    m_capturedKey = static_cast<int>(wParam);
    EndDialog(IDOK);
    return 1;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

// Every other command is swallowed: nothing else may run while a key is
// awaited.
BOOL CaptureButtonDialog::OnCommand(WPARAM wParam, LPARAM) {
  switch (LOWORD(wParam)) {
    case IDC_CAPTURE_BUTTON_RESET:
      m_capturedKey = -1;
      EndDialog(IDOK);
      break;
    // m_capturedKey is still 0 on either command, so the caller sees a cancellation even for IDOK.
    case IDOK:
    case IDCANCEL:
      EndDialog(LOWORD(wParam));
      break;
    default:
      break;
  }
  return 1;
}

void CaptureButtonDialog::OnDestroy() {
  m_manager->ReleaseUnassigned();
  m_manager->SetTargetWindow(m_previousTarget);
}

// The prompt spans the width inside the margins, centred both ways.
void CaptureButtonDialog::Layout() {
  Dialog::Layout();
  RECT client;
  GetClientRect(m_hwnd, &client);
  HWND text = Item(IDC_CAPTURE_BUTTON_TEXT);
  RECT box;
  GetWindowRect(text, &box);
  const int margin = LayoutScale::ScaleX(kDialogMarginUnits);
  const int width = client.right - 2 * margin;
  const int height = box.bottom - box.top;
  MoveWindow(text, margin, (client.bottom - height) / 2, width, height, TRUE);
}

int RunCaptureButtonDialog(HWND parent, HwKeyManager* manager, UINT commandNameId) {
  if (!manager)
    return 0;
  CaptureButtonDialog dialog(parent, manager, commandNameId);
  if (!dialog.CreateModeless())
    return 0;
  HWND window = dialog.Handle();
  ShowWindow(window, SW_SHOW);
  MSG message = {};
  while (IsWindow(window)) {
    if (!GetMessageW(&message, nullptr, 0, 0)) {
      DestroyWindow(window);
      PostQuitMessage(static_cast<int>(message.wParam));  // the program's own loop must end too
      break;
    }
    // A false answer means the manager has dealt with the message, so it is not dispatched again.
    if (!manager->PreTranslateMessage(&message))
      continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The dialog object outlives its window, so the key can still be read after the loop.
  return dialog.CapturedKey();
}
