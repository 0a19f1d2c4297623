// A stand-in for a skin frame that holds the file list and its folder
// label: a real window whose messages go to the elements' handlers, as a
// frame offers them, and a listener that records the elements' events.
#pragma once

#include "app/files/FileDirElement.h"
#include "app/files/FileListElement.h"
#include "filemanager/items/ShellTestSupport.h"
#include "skin/SkinContainer.h"
#include "skin/SkinWindow.h"
#include "support/ScreenSupport.h"

#include <string>
#include <vector>

namespace files_test {

class FrameStandIn final : public SkinContainer {
 public:
  FrameStandIn() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &FrameStandIn::Proc;
    windowClass.lpszClassName = u"FilesTestFrame";
    RegisterClassW(&windowClass);
    window = &m_window;
    m_window.hwnd = CreateWindowExW(0, u"FilesTestFrame", nullptr, WS_VISIBLE | WS_POPUP, 0, 0, 240, 320, nullptr,
                                    nullptr, nullptr, nullptr);
    SetWindowLongPtrW(m_window.hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~FrameStandIn() override {
    for (SkinElement* element : m_elements)
      element->Destroy();
    m_elements.clear();
    SetWindowLongPtrW(m_window.hwnd, GWL_USERDATA, 0);
    DestroyWindow(m_window.hwnd);
    m_window.hwnd = nullptr;
  }

  void SetName(const char*) override {}
  const char* GetName() override { return "Files"; }
  void AddElement(SkinElement* element) override { m_elements.push_back(element); }
  void SetCapture(SkinElement*) override {}
  void ReleaseCapture() override {}
  UINT_PTR AddTimer(SkinElement*, DWORD) override { return 0; }
  void RemoveTimer(UINT_PTR) override {}
  SkinElement* FindByName(const char*) override { return nullptr; }
  SkinElement* GetRelative(SkinElement*, int) override { return nullptr; }
  void EnableSharedTimer(bool) override {}

  HWND Handle() const { return m_window.hwnd; }

  // The list over the lower part, the label above it.
  FileListElement* MakeList(const char* style = nullptr) {
    FileListElement* list = NewSkinElement<FileListElement>(GetFileListElementType(), nullptr, this, nullptr, "FileList");
    const RECT rect = {0, 20, 240, 300};
    if (!list || !list->MakeList(rect, style, nullptr)) {
      if (list)
        list->Destroy();
      return nullptr;
    }
    AddElement(list);
    return list;
  }
  FileDirElement* MakeLabel(const RECT& rect = {0, 0, 240, 20}) {
    FileDirElement* label = NewSkinElement<FileDirElement>(GetFileDirElementType(), nullptr, this, nullptr, "FileDir");
    if (!label || !label->MakeLabel(rect, nullptr)) {
      if (label)
        label->Destroy();
      return nullptr;
    }
    AddElement(label);
    return label;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    FrameStandIn* self = reinterpret_cast<FrameStandIn*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    if (self && msg != WM_DESTROY) {
      for (SkinElement* element : self->m_elements) {
        LRESULT result = 0;
        if (element->MessageHandler() && element->MessageHandler()(element, msg, wParam, lParam, &result))
          return result;
      }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  SkinWindow m_window;
  std::vector<SkinElement*> m_elements;
};

// One event as the elements raised it.
struct Event {
  int code;
  std::u16string value;  // the text of a path value, else empty
  std::u16string extra;  // the text of a path extra, else empty
};

inline bool operator==(const Event& a, const Event& b) {
  return a.code == b.code && a.value == b.value && a.extra == b.extra;
}

}  // namespace files_test
