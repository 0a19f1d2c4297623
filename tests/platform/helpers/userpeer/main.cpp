// userpeer serve <class> <title>: creates a top-level window, prints "ready",
//   then runs a message loop and prints a line for each message of interest:
//   "copydata <dwData> <cbData> <hex bytes>" (answers 1000 + cbData; with
//   dwData 99 it first sends WM_USER + 5 to the window of class "HostClass"
//   and prints "host answered <result>"),
//   "user <wParam> <lParam>" for WM_USER + 1, "activate <state>",
//   WM_USER + 2 blocks until standard input ends, then prints "released";
//   WM_USER + 3 answers wParam + 1 by ReplyMessage, prints "replied" and
//   returns 0 (an answer nobody gets).
//   WM_CLOSE ends the program after "bye".
// userpeer metrics: prints screen width, height, border and small icon size.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

constexpr ULONG_PTR kAskTheHost = 99;

std::u16string Widen(const char* text) {
  std::u16string wide;
  for (; *text; ++text)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return wide;
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

LRESULT CALLBACK PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA: {
      const COPYDATASTRUCT* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (record->dwData == kAskTheHost) {
        // Sends back to the sender's process while the sender waits for this.
        HWND host = FindWindowW(u"HostClass", nullptr);
        Say("host answered " + std::to_string(SendMessageW(host, WM_USER + 5, 0, 0)));
      }
      std::string line = "copydata " + std::to_string(record->dwData) + " " + std::to_string(record->cbData) + " ";
      const unsigned char* bytes = static_cast<const unsigned char*>(record->lpData);
      char hex[3];
      for (DWORD index = 0; index < record->cbData; ++index) {
        std::snprintf(hex, sizeof(hex), "%02x", bytes[index]);
        line += hex;
      }
      Say(line);
      return 1000 + record->cbData;
    }
    case WM_USER + 1:
      Say("user " + std::to_string(wParam) + " " + std::to_string(lParam));
      return 0;
    case WM_USER + 2: {
      char byte;
      while (read(0, &byte, 1) > 0) {
      }
      Say("released");
      return 7;
    }
    case WM_USER + 3:
      ReplyMessage(static_cast<LRESULT>(wParam + 1));
      Say("replied");
      return 0;
    case WM_ACTIVATE:
      Say("activate " + std::to_string(LOWORD(wParam)));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

int Serve(const char* className, const char* title) {
  std::u16string wideClass = Widen(className);
  std::u16string wideTitle = Widen(title);
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = PeerProc;
  windowClass.lpszClassName = wideClass.c_str();
  if (!RegisterClassW(&windowClass))
    return 2;
  HWND window = CreateWindowExW(0, wideClass.c_str(), wideTitle.c_str(), WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  if (!window)
    return 3;
  Say("ready");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Say("bye");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "serve") == 0)
    return Serve(argv[2], argv[3]);
  if (argc == 2 && std::strcmp(argv[1], "metrics") == 0) {
    std::printf("%d %d %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CXSMICON));
    return 0;
  }
  return 1;
}
