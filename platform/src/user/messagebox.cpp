// Message boxes: a modal box on the screen with its caption, icon, text and
// buttons. Every box is recorded first (device::MessageBoxes).
//
// Who answers: a test's hook (device::SetMessageBoxAnswer) answers at once,
// while the box is on the screen, so the hook can take a screenshot of it;
// with the test switch VOCEL_MESSAGEBOX=default the default button answers
// at once; otherwise the user does, in a modal loop that disables the owner,
// also on a screen that stays in memory (the device tool's keys and taps
// reach it). A box nobody's hook answers also goes to the program's log
// (standard error), so a failure is seen where nobody looks at the screen.

#include "user/ControlSupport.h"
#include "user/DialogInfo.h"
#include "user/Input.h"

#include <vocel/testhooks.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The buttons of each box type, in order; the default button picks one.
const int kButtons[][3] = {
    {IDOK, 0, 0},                   // MB_OK
    {IDOK, IDCANCEL, 0},            // MB_OKCANCEL
    {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
    {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
    {IDYES, IDNO, 0},               // MB_YESNO
    {IDRETRY, IDCANCEL, 0},         // MB_RETRYCANCEL
};

const WCHAR* ButtonText(int id) {
  switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Cancel";
    case IDABORT: return u"Abort";
    case IDRETRY: return u"Retry";
    case IDIGNORE: return u"Ignore";
    case IDYES: return u"Yes";
    case IDNO: return u"No";
    default: return u"";
  }
}

class MessageBoxLog {
 public:
  void SetAnswer(device::MessageBoxAnswer answer, void* context) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = answer;
    m_context = context;
  }

  void Record(const device::MessageBoxRecord& box, device::MessageBoxAnswer* answer, void** context) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boxes.push_back(box);
    *answer = m_answer;
    *context = m_context;
  }

  std::vector<device::MessageBoxRecord> Boxes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes;
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boxes.clear();
  }

 private:
  std::mutex m_mutex;
  std::vector<device::MessageBoxRecord> m_boxes;
  device::MessageBoxAnswer m_answer = nullptr;
  void* m_context = nullptr;
};

MessageBoxLog& Log() {
  static MessageBoxLog log;
  return log;
}

const int* ButtonsOf(UINT type) {
  UINT buttons = type & MB_TYPEMASK;
  if (buttons >= sizeof kButtons / sizeof kButtons[0])
    buttons = 0;
  return kButtons[buttons];
}

int ButtonCount(UINT type) {
  const int* buttons = ButtonsOf(type);
  return buttons[2] ? 3 : buttons[1] ? 2 : 1;
}

int DefaultIndex(UINT type) {
  int index = static_cast<int>((type & MB_DEFMASK) >> 8);
  return index < ButtonCount(type) ? index : 0;
}

int DefaultButton(UINT type) {
  return ButtonsOf(type)[DefaultIndex(type)];
}

std::u16string Text(LPCWSTR text) {
  return text ? std::u16string(text) : std::u16string();
}

// The test switch: every box takes its default button at once. Tests set it;
// a device program never answers for its user by itself.
bool AnswersByDefault() {
  const char* answer = std::getenv("VOCEL_MESSAGEBOX");
  return answer && std::strcmp(answer, "default") == 0;
}

void WriteToLog(const device::MessageBoxRecord& box) {
  OutputDebugStringW((u"message box \"" + box.caption + u"\": " + box.text + u"\n").c_str());
}

// ---- The box ----

using namespace platform::user;

struct BoxSetup {
  const device::MessageBoxRecord* record;
  bool takesFocus;  // a box the user answers; a hook's box leaves the focus alone
};

int Scaled(int pixels) {
  return pixels * Density();
}

LPCWSTR IconName(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

int CaptionHeight() {
  return LineHeight(InterfaceFont(true)) + Scaled(6);
}

// Lays out and creates the box's controls; sizes and centres the box.
void BuildBox(HWND box, const device::MessageBoxRecord& record) {
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  int margin = Scaled(8);
  int width = screenWidth - 2 * Scaled(6);
  LPCWSTR iconName = IconName(record.type);
  int iconSize = iconName ? GetSystemMetrics(SM_CXICON) : 0;
  int textLeft = margin + (iconName ? iconSize + margin : 0);
  int textWidth = width - textLeft - margin;

  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(hdc, InterfaceFont());
  RECT measured{0, 0, textWidth, 0};
  DrawTextW(hdc, record.text.c_str(), static_cast<int>(record.text.size()), &measured,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(hdc, previous);
  DeleteDC(hdc);
  int maxTextHeight = screenHeight / 2;
  int textHeight = std::min<int>(measured.bottom - measured.top, maxTextHeight);

  int top = CaptionHeight() + margin;
  int bodyHeight = std::max(textHeight, iconSize);
  int buttonHeight = LineHeight(InterfaceFont()) + Scaled(10);
  int height = top + bodyHeight + margin + buttonHeight + margin;
  SetWindowPos(box, HWND_TOPMOST, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height,
               SWP_NOACTIVATE);

  HINSTANCE instance = nullptr;
  if (iconName) {
    HWND icon = CreateWindowExW(0, WC_STATIC, nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, margin,
                                top + (bodyHeight - iconSize) / 2, iconSize, iconSize, box, nullptr, instance, nullptr);
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, iconName)), 0);
  }
  CreateWindowExW(0, WC_STATIC, record.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textLeft,
                  top + (bodyHeight - textHeight) / 2, textWidth, textHeight, box, nullptr, instance, nullptr);

  int count = ButtonCount(record.type);
  int gap = Scaled(6);
  int buttonWidth = std::min(Scaled(64), (width - 2 * margin - (count - 1) * gap) / count);
  int left = (width - count * buttonWidth - (count - 1) * gap) / 2;
  int buttonTop = height - margin - buttonHeight;
  const int* buttons = ButtonsOf(record.type);
  int defaultIndex = DefaultIndex(record.type);
  for (int i = 0; i < count; ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    CreateWindowExW(0, WC_BUTTON, ButtonText(buttons[i]), style, left + i * (buttonWidth + gap), buttonTop,
                    buttonWidth, buttonHeight, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(buttons[i])),
                    instance, nullptr);
  }
  SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(buttons[defaultIndex]), 0);
}

const device::MessageBoxRecord* RecordOf(HWND box) {
  const BoxSetup* setup = reinterpret_cast<const BoxSetup*>(GetWindowLongW(box, DWL_USER));
  return setup ? setup->record : nullptr;
}

void PaintFrame(HWND box, HDC hdc, const device::MessageBoxRecord& record) {
  RECT client;
  GetClientRect(box, &client);
  FillColor(hdc, client, GetSysColor(COLOR_WINDOW));
  RECT caption{client.left, client.top, client.right, client.top + CaptionHeight()};
  FillColor(hdc, caption, GetSysColor(COLOR_ACTIVECAPTION));
  RECT captionText = caption;
  InflateRect(&captionText, -Scaled(6), 0);
  DrawTextColored(hdc, record.caption, captionText, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
                  GetSysColor(COLOR_CAPTIONTEXT), InterfaceFont(true));
  FrameColor(hdc, client, GetSysColor(COLOR_WINDOWFRAME), Density());
}

// Escape or Back: Cancel when the box has it, OK on a box with only OK.
int CancelAnswer(UINT type) {
  const int* buttons = ButtonsOf(type);
  for (int i = 0; i < 3; ++i) {
    if (buttons[i] == IDCANCEL)
      return IDCANCEL;
  }
  return (type & MB_TYPEMASK) == MB_OK ? IDOK : 0;
}

// The answer a box gives when the program is being closed under it: the one
// that lets the asker go on without acting (Cancel, No, Abort), else OK.
int CloseAnswer(UINT type) {
  const int* buttons = ButtonsOf(type);
  for (int wanted : {IDCANCEL, IDNO, IDABORT}) {
    for (int i = 0; i < 3; ++i) {
      if (buttons[i] == wanted)
        return wanted;
    }
  }
  return IDOK;
}

void AnswerWhenClosed(HWND box, UINT type) {
  DialogInfo info;
  if (!GetDialogInfo(box, &info))
    return;
  info.answerOnClose = CloseAnswer(type);
  SetDialogInfo(box, info);
}

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  const device::MessageBoxRecord* record = RecordOf(box);
  switch (message) {
    case WM_INITDIALOG: {
      const BoxSetup* setup = reinterpret_cast<const BoxSetup*>(lParam);
      SetWindowLongW(box, DWL_USER, lParam);
      SetWindowTextW(box, setup->record->caption.c_str());
      BuildBox(box, *setup->record);
      if (setup->takesFocus) {
        HoldInputFor(box);
        AnswerWhenClosed(box, setup->record->type);
        FocusDialogControl(box, GetDlgItem(box, DefaultButton(setup->record->type)));
      }
      return FALSE;
    }
    case WM_DESTROY:
      ReleaseInputFrom(box);
      return FALSE;
    case WM_ERASEBKGND:
      if (record)
        PaintFrame(box, reinterpret_cast<HDC>(wParam), *record);
      SetWindowLongW(box, DWL_MSGRESULT, 1);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == IDCANCEL && record)
        id = CancelAnswer(record->type);
      if (id)
        EndDialog(box, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// An empty template: the box builds its controls itself.
struct EmptyTemplate {
  DLGTEMPLATE head;
  WORD menu;
  WORD className;
  WORD title;
  WORD padding;
};

EmptyTemplate BoxTemplate() {
  EmptyTemplate box = {};
  box.head.style = WS_POPUP;
  box.head.dwExtendedStyle = WS_EX_TOPMOST;
  return box;
}

// Puts the box on the screen, lets the hook answer and takes it away.
int AnswerOnScreen(const device::MessageBoxRecord& record, device::MessageBoxAnswer answer, void* context) {
  EmptyTemplate box = BoxTemplate();
  BoxSetup setup{&record, false};
  HWND owner = IsWindow(record.owner) ? record.owner : nullptr;
  HWND window = CreateDialogIndirectParamW(nullptr, &box.head, owner, BoxProc, reinterpret_cast<LPARAM>(&setup));
  if (window) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      UpdateWindow(child);
  }
  int result = answer(record, context);
  if (window)
    DestroyWindow(window);
  return result;
}

int AnswerByUser(const device::MessageBoxRecord& record) {
  EmptyTemplate box = BoxTemplate();
  BoxSetup setup{&record, true};
  HWND owner = IsWindow(record.owner) ? record.owner : nullptr;
  INT_PTR result = DialogBoxIndirectParamW(nullptr, &box.head, owner, BoxProc, reinterpret_cast<LPARAM>(&setup));
  return result > 0 ? static_cast<int>(result) : DefaultButton(record.type);
}

std::atomic<unsigned> s_beeps{0};

}  // namespace

namespace device {

void SetMessageBoxAnswer(MessageBoxAnswer answer, void* context) {
  Log().SetAnswer(answer, context);
}

std::vector<MessageBoxRecord> MessageBoxes() { return Log().Boxes(); }

void ClearMessageBoxes() { Log().Clear(); }

unsigned BeepCount() { return s_beeps.load(); }

}  // namespace device

// ------------------------------------------------------------ MessageBoxW
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // A null caption shows the platform's "Error", as the real one does.
  device::MessageBoxRecord box{owner, caption ? Text(caption) : u"Error", Text(text), type,
                               GetCurrentThreadId()};
  device::MessageBoxAnswer answer = nullptr;
  void* context = nullptr;
  Log().Record(box, &answer, &context);
  if (answer)
    return AnswerOnScreen(box, answer, context);
  WriteToLog(box);
  if (AnswersByDefault())
    return DefaultButton(type);
  return AnswerByUser(box);
}

// ------------------------------------------------------------ MessageBeep
BOOL MessageBeep(UINT) {
  s_beeps.fetch_add(1);
  return TRUE;
}
