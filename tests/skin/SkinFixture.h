// The fixture of the element, builder and skin-set tests: a skin context
// with every kind registered, a folder "\Skins\t" for small skin files and
// pictures, a frame whose canvas records what the elements draw, and a
// listener that records their events.
#pragma once

#include "foundation/ErrorStack.h"
#include "skin/SkinAttributes.h"
#include "skin/SkinBuilder.h"
#include "skin/SkinCanvas.h"
#include "skin/SkinContext.h"
#include "skin/SkinDocument.h"
#include "skin/SkinElement.h"
#include "skin/SkinFrame.h"
#include "skin/SkinInfoReader.h"
#include "skin/SkinSetManager.h"
#include "support/TestDevice.h"
#include "skin/SkinKinds.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skintest {

const WCHAR kTestKey[] = u"\\Software\\Tarvo\\Vocel";
const WCHAR kTestFolder[] = u"\\Skins\\t";

// A 24-bit BMP file at a device path, pixel by pixel (x, y from the top).
inline bool WriteBmp(const std::u16string& path, int width, int height, const std::function<COLORREF(int, int)>& at) {
  const int rowBytes = (width * 3 + 3) & ~3;
  std::string bytes(54 + static_cast<size_t>(rowBytes) * height, '\0');
  auto put32 = [&](size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[offset + i] = static_cast<char>(value >> (8 * i));
  };
  bytes[0] = 'B', bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  bytes[26] = 1;
  bytes[28] = 24;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF colour = at(x, y);
      char* pixel = &bytes[54 + static_cast<size_t>(height - 1 - y) * rowBytes + x * 3];
      pixel[0] = static_cast<char>(GetBValue(colour));
      pixel[1] = static_cast<char>(GetGValue(colour));
      pixel[2] = static_cast<char>(GetRValue(colour));
    }
  }
  std::string devicePath(path.begin(), path.end());
  return testing_support::WriteHostFile(testing_support::HostPath(devicePath), bytes);
}

// Records every picture and text an element draws, then draws it.
class RecordingCanvas : public SkinCanvas {
 public:
  struct Drawing {
    CanvasLayerOwner* owner;
    int id;
    RECT dst;
    POINT src;
    int fade;
  };
  struct Text {
    CanvasLayerOwner* owner;
    std::u16string text;
    RECT rect;
    UINT format;
  };

  RecordingCanvas() : SkinCanvas(nullptr) {}

  void DrawImage(CanvasLayerOwner* owner, int id, const RECT* dst, const POINT* src, int fade) override {
    drawings.push_back(Drawing{owner, id, *dst, *src, fade});
    SkinCanvas::DrawImage(owner, id, dst, src, fade);
  }
  void DrawText(CanvasLayerOwner* owner, const WCHAR* text, int length, const RECT* rect, UINT format) override {
    texts.push_back(Text{owner, text, *rect, format});
    SkinCanvas::DrawText(owner, text, length, rect, format);
  }

  std::vector<Drawing> drawings;
  std::vector<Text> texts;
};

struct Event {
  SkinElement* sender;
  int code;
  int value;
  int extra;
};

class RecordingListener : public SkinListener {
 public:
  int OnElementEvent(SkinElement* sender, int code, int value, int extra) override {
    events.push_back(Event{sender, code, value, extra});
    return 0;
  }
  std::vector<Event> events;
};

// Kind "probe": an element with a layer (position list, optional "mask")
// that logs the messages it gets; those named "Taker" handle them.
struct ProbeMessage {
  SkinElement* element;
  UINT msg;
  WPARAM wParam;
  int x;
  int y;
};

inline std::vector<ProbeMessage>& ProbeLog() {
  static std::vector<ProbeMessage> s_log;
  return s_log;
}

class ProbeElement : public SkinElement {
 public:
  using SkinElement::SkinElement;

  static bool HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (msg == kSkinDrawMessage)
      return true;
    ProbeLog().push_back(ProbeMessage{element, msg, wParam, static_cast<short>(LOWORD(lParam)),
                                      static_cast<short>(HIWORD(lParam))});
    return strcmp(element->GetName(), "Taker") == 0;
  }

  static bool Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                     SkinElement* parent, SkinElement*, SkinElement** out) {
    *out = nullptr;
    SkinPosition position;
    if (!FindSkinPosition(node, &position))
      return false;
    ProbeElement* probe = new ProbeElement(context, container);
    if (!probe->Init(Type(), parent, SkinElementName(node))) {
      probe->Destroy();
      return false;
    }
    const char* mask = FindSkinString(node, "mask");
    probe->AddOwnLayer(SkinRect(position.x, position.y, position.width, position.height),
                       mask ? LoadSkinPicture(document, context, mask, 8) : nullptr);
    *out = probe;
    return true;
  }

  static SkinElementType* Type() {
    static SkinElementType s_type("probe", &HandleMessage, &Create);
    return &s_type;
  }
};

class SkinFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateSkinContext(&m_context, kTestKey), 1);
    ASSERT_TRUE(RegisterSkinKinds(m_context->registry));
    ASSERT_TRUE(m_context->registry->Register(ProbeElement::Type()));
    ProbeLog().clear();
    TheErrorStack->Clear();
    m_context->setManager->SetInfoReader(&m_reader);
    CreateDirectoryW(u"\\Skins", nullptr);
    CreateDirectoryW(kTestFolder, nullptr);
  }

  void TearDown() override {
    delete m_frame;
    m_frame = nullptr;
    if (m_document)
      m_document->Release();
    m_context->Release();
  }

  static std::u16string InFolder(const std::u16string& name) { return std::u16string(kTestFolder) + u"\\" + name; }

  static void Picture(const std::u16string& name, int width, int height, COLORREF colour = RGB(200, 40, 40)) {
    ASSERT_TRUE(WriteBmp(InFolder(name), width, height, [colour](int, int) { return colour; }));
  }

  // Writes a skin file into the test folder; its device path.
  static std::u16string WriteSkin(const std::string& text, const std::u16string& name = u"test.ts") {
    const std::u16string path = InFolder(name);
    EXPECT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(std::string(path.begin(), path.end())), text));
    return path;
  }

  // Builds the elements of a skin text (no info section needed) into a
  // frame of the given size whose canvas records.
  bool BuildElements(const std::string& text, int width = 240, int height = 320) {
    delete m_frame;
    if (m_document)
      m_document->Release();
    m_recorder = std::make_unique<RecordingCanvas>();
    m_frame = new SkinFrame(m_context);
    m_frame->canvas = m_recorder.get();
    if (!m_frame->Create(WS_POPUP | WS_VISIBLE, width, height, nullptr, 0))
      return false;
    m_document = new SkinDocument;
    return m_document->Load(WriteSkin(text).c_str()) &&
           m_context->builder->BuildElements(m_document, m_document->GetRoot(), m_frame, nullptr, nullptr);
  }

  SkinElement* Find(const char* name) { return m_frame->FindByName(name); }
  template <typename Element>
  Element* Get(const char* name) {
    return static_cast<Element*>(Find(name));
  }

  // The draw message for an area of the element (its own coordinates);
  // the drawings it made.
  std::vector<RecordingCanvas::Drawing> Draw(SkinElement* element, RECT area) {
    m_recorder->drawings.clear();
    LRESULT result = 0;
    element->MessageHandler()(element, kSkinDrawMessage, reinterpret_cast<WPARAM>(&area), 0, &result);
    return m_recorder->drawings;
  }

  // A mouse message at a frame point, as the window would hand it over.
  bool Mouse(UINT msg, int x, int y) {
    LRESULT result = 0;
    return m_frame->HandleMessage(msg, 0, MAKELPARAM(x, y), &result);
  }

  // The frame window's update area since the last call (empty: none).
  RECT TakeUpdate() {
    RECT area = {};
    GetUpdateRect(m_frame->Handle(), &area, FALSE);
    ValidateRect(m_frame->Handle(), nullptr);
    return area;
  }

  // The texts of the error stack's records, oldest first.
  static std::vector<std::u16string> Errors() {
    std::vector<std::u16string> texts;
    ErrorStack* stack = static_cast<ErrorStack*>(TheErrorStack);
    for (int i = 1; i <= stack->Count(); ++i)
      texts.push_back(stack->Entry(i).text);
    return texts;
  }
  static bool HasError(const char16_t* part) {
    for (const std::u16string& text : Errors()) {
      if (text.find(part) != std::u16string::npos)
        return true;
    }
    return false;
  }

  CanvasLayer* LayerOf(SkinElement* element) {
    CanvasLayer* layer = nullptr;
    m_recorder->FindLayer(element, &layer);
    return layer;
  }

  SkinContext* m_context = nullptr;
  SkinInfoReader m_reader;
  std::unique_ptr<RecordingCanvas> m_recorder;
  SkinFrame* m_frame = nullptr;
  SkinDocument* m_document = nullptr;
  RecordingListener m_listener;
};

}  // namespace skintest
