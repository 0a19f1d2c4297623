// Message boxes. Until the window framework draws them, a box is recorded
// and answered at once (by a test's hook, or with its default button), so a
// program never blocks when nobody can answer.

#include <vocel/testhooks.h>
#include <windows.h>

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

class MessageBoxLog {
 public:
  void SetAnswer(device::MessageBoxAnswer answer, void* context) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = answer;
    m_context = context;
  }

  void Record(const device::MessageBoxRecord& box, device::MessageBoxAnswer* answer,
              void** context) {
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

int DefaultButton(UINT type) {
  UINT buttons = type & MB_TYPEMASK;
  if (buttons >= sizeof kButtons / sizeof kButtons[0])
    buttons = 0;
  UINT index = (type & MB_DEFMASK) >> 8;
  if (index > 2 || kButtons[buttons][index] == 0)
    index = 0;
  return kButtons[buttons][index];
}

std::u16string Text(LPCWSTR text) {
  return text ? std::u16string(text) : std::u16string();
}

}  // namespace

namespace device {

void SetMessageBoxAnswer(MessageBoxAnswer answer, void* context) {
  Log().SetAnswer(answer, context);
}

std::vector<MessageBoxRecord> MessageBoxes() { return Log().Boxes(); }

void ClearMessageBoxes() { Log().Clear(); }

}  // namespace device

// ------------------------------------------------------------ MessageBoxW
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // A null caption shows the platform's "Error", as the real one does.
  device::MessageBoxRecord box{owner, caption ? Text(caption) : u"Error", Text(text), type,
                               GetCurrentThreadId()};
  device::MessageBoxAnswer answer = nullptr;
  void* context = nullptr;
  Log().Record(box, &answer, &context);
  return answer ? answer(box, context) : DefaultButton(type);
}
