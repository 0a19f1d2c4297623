// "TWebLink": an underlined blue text that opens a web address or starts
// the mail program for a "mailto:" address. It is activated with Enter only
// (the stylus does nothing); Up and Down move the focus to the sibling
// controls. UI thread only.
#pragma once

#include <windows.h>

// Messages of the link.
constexpr UINT kWebLinkSetBackground = 0x7FF4;  // wParam: COLORREF
constexpr UINT kWebLinkSetUrl = 0x7FF5;         // lParam: text
constexpr UINT kWebLinkGetUrl = 0x7FF6;         // wParam: buffer size in characters, lParam: buffer

constexpr int kWebLinkMaxUrl = 259;
constexpr int kWebLinkMaxText = 127;

// The link's state, made on WM_CREATE and kept in window word 0.
struct WebLinkData {
  HWND window = nullptr;
  HINSTANCE module = nullptr;
  WCHAR url[kWebLinkMaxUrl + 1] = {};
  WCHAR text[kWebLinkMaxText + 1] = {};
  HFONT font = nullptr;         // underlined, owned
  HBRUSH background = nullptr;  // owned, or null for the static colour
};

LRESULT CALLBACK WebLinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The command line the mail program gets for an address: -to "address" -OId,
// the address without double quotes (which would end the quoted argument).
void FormatMailArguments(const WCHAR* address, WCHAR* out, int size);
// A web address as one quoted argument: double quotes and blanks in it
// percent-encoded (%22, %20), which keeps what the address means.
void FormatUrlArgument(const WCHAR* url, WCHAR* out, int size);
