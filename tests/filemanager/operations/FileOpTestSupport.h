// What the file-operation tests share: an owner window that answers the
// command object's questions and logs its notices, a progress window that
// cancels at a chosen bar message, and a census of every file's bytes on
// the device, to show that an operation lost nothing.
#pragma once

#include "filemanager/operations/CommandState.h"
#include "filemanager/dialogs/ProgressMsg.h"
#include "filemanager/recycle/RecycleBinStore.h"
#include "filemanager/operations/ShellCommands.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace fileop_test {

inline std::string Bytes(const std::u16string& seed, size_t size) {
  std::string text(seed.begin(), seed.end());
  std::string bytes;
  while (bytes.size() < size)
    bytes += text + "|";
  bytes.resize(size);
  return bytes;
}

inline bool WriteDeviceFile(const char16_t* path, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size() && SetFileAttributesW(path, attributes);
}

inline std::string ReadDeviceFile(const char16_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return "<missing>";
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read)
    bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

// Every file under folder ("" for the whole device): path -> bytes.
inline void Census(const std::u16string& folder, std::map<std::u16string, std::string>* files) {
  WIN32_FIND_DATAW entry;
  std::u16string pattern = folder + u"\\*";
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE)
    return;
  do {
    std::u16string name = entry.cFileName;
    if (name == u"." || name == u"..")
      continue;
    std::u16string path = folder + u"\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      Census(path, files);
    else if (!IsRecycleIndexFile(entry.cFileName))
      (*files)[path] = ReadDeviceFile(path.c_str());
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

// A file the user agreed to replace may be gone, once its replacement
// holds the source's bytes.
struct Replacement {
  const char16_t* target;
  const char16_t* source;
};

// The folders the operations of the tests touch.
inline const std::vector<std::u16string> kRoots = {u"\\Work", u"\\Work2", u"\\Card", u"\\~Recycled"};

inline std::map<std::u16string, std::string> RootsCensus() {
  std::map<std::u16string, std::string> files;
  for (const auto& root : kRoots)
    Census(root, &files);
  return files;
}

// The files of before whose bytes are nowhere under the roots now.
inline std::vector<std::u16string> LostFromRoots(const std::map<std::u16string, std::string>& before,
                                                 const std::vector<Replacement>& replacements) {
  std::map<std::u16string, std::string> now = RootsCensus();
  std::multiset<std::string> contents;
  for (const auto& file : now)
    contents.insert(file.second);
  std::vector<std::u16string> lost;
  for (const auto& file : before) {
    auto found = contents.find(file.second);
    if (found != contents.end()) {
      contents.erase(found);
      continue;
    }
    bool replaced = false;
    for (const Replacement& replacement : replacements) {
      replaced = replaced || (file.first == replacement.target &&
                              ReadDeviceFile(replacement.target) == before.at(replacement.source));
    }
    if (!replaced)
      lost.push_back(file.first);
  }
  return lost;
}

// A window of its own class, with self as its user data for procedure.
inline HWND CreateTestWindow(const char16_t* className, WNDPROC procedure, void* self) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = procedure;
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);  // fails once the class exists, which is as good
  HWND window = CreateWindowExW(0, className, u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  return window;
}

// An owner window: answers kMsgConfirm from a list (yes once the list is
// used up, or always no with answerNo), hands out options when given, and
// logs the notices.
class OwnerWindow {
 public:
  struct Question {
    DWORD what;
    std::u16string path1;
  };
  struct Notice {
    DWORD event;
    std::u16string item1;
  };
  struct Answer {
    int yes;
    DWORD answerField;
  };

  OwnerWindow() : m_window(CreateTestWindow(u"FileOpOwner", Procedure, this)) {}
  ~OwnerWindow() { DestroyWindow(m_window); }
  HWND Handle() const { return m_window; }

  std::vector<Answer> answers;  // consumed in order
  int defaultYes = 1;
  bool refuseDeleteForGood = false;  // no to every question that deletes for good
  const DWORD* options = nullptr;
  std::vector<Question> questions;
  std::vector<Notice> notices;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    OwnerWindow* self = reinterpret_cast<OwnerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
      return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      case kMsgConfirm: {
        ConfirmRequest* request = reinterpret_cast<ConfirmRequest*>(lParam);
        self->questions.push_back({request->what, request->path1 ? request->path1 : u""});
        if (self->refuseDeleteForGood && (request->what & kAskDeleteForGood))
          return 0;
        if (self->next < self->answers.size()) {
          Answer answer = self->answers[self->next++];
          request->answer = answer.answerField;
          return answer.yes;
        }
        return self->defaultYes;
      }
      case kMsgChangeNotify: {
        const ShellChangeNotify* notice = reinterpret_cast<const ShellChangeNotify*>(lParam);
        self->notices.push_back({notice->event, notice->item1 ? notice->item1 : u""});
        return 0;
      }
      case kMsgQueryConfirmOptions:
        if (!self->options)
          return 0;
        *reinterpret_cast<DWORD*>(lParam) = kConfirmOptionsBytes;
        return reinterpret_cast<LRESULT>(self->options);
      default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
  }

  HWND m_window;
  size_t next = 0;
};

// A progress window that answers "cancelled" from its cancelAt-th bar
// message on (0: never), and counts what it was sent.
class FakeProgressWindow {
 public:
  explicit FakeProgressWindow(unsigned cancelAt)
      : m_window(CreateTestWindow(u"FakeProgress", Procedure, this)), m_cancelAt(cancelAt) {}
  ~FakeProgressWindow() {
    if (IsWindow(m_window))
      DestroyWindow(m_window);
  }
  HWND Handle() const { return m_window; }
  unsigned barMessages = 0;
  bool cancelled = false;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FakeProgressWindow* self = reinterpret_cast<FakeProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message >= kProgressStepFile && message <= kProgressSetTotalRange) {
      ++self->barMessages;
      if (self->m_cancelAt && self->barMessages >= self->m_cancelAt)
        self->cancelled = true;
      return self->cancelled ? 1 : 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND m_window;
  unsigned m_cancelAt;
};

}  // namespace fileop_test
