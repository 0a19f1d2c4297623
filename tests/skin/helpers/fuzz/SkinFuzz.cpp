// Fuzz target of the skin engine. Any bytes are first parsed: they must give
// a tree or an error text, never a crash, a leak or a read outside the
// input. Then the same bytes, as a skin file beside the default skins, are
// built into frames (rebuilt over the previous skin that built), painted
// and handed a few taps and timer ticks: a bad skin must fail with a reason
// on the error stack, never crash.
#include "foundation/ErrorStack.h"
#include "skin/SkinBuilder.h"
#include "skin/SkinContext.h"
#include "skin/SkinFrame.h"
#include "skin/SkinFrameList.h"
#include "skin/SkinInfoReader.h"
#include "skin/SkinListener.h"
#include "skin/SkinParser.h"
#include "skin/SkinSetManager.h"
#include "tests/skin/SkinKinds.h"

#include <windows.h>

#include <cstdlib>

namespace {

const WCHAR kSkinPath[] = u"\\Skins\\fuzz.ts";

void Walk(const SkinNode* node) {
  for (int i = 0; i < node->GetAttrCount(); ++i) {
    const SkinAttribute* attr = nullptr;
    if (!node->GetAttr(i, &attr))
      abort();
    if (attr->type == kSkinAttrList && attr->value > 0 && !attr->list)
      abort();
  }
  for (int i = 0; i < node->GetChildCount(); ++i) {
    if (node->GetChild(i)->GetParent() != node)
      abort();
    Walk(node->GetChild(i));
  }
}

void CheckParse(const unsigned char* data, size_t size) {
  SkinNode* root = nullptr;
  const int result = ParseSkin(reinterpret_cast<const char*>(data), size, &root);
  if ((result == kSkinParseOk) != (root != nullptr))
    abort();
  if (root) {
    Walk(root);
    DeleteSkinTree(root);
  } else if (GetSkinErrorText()[0] != u'L') {
    abort();  // every failure leaves "Line n: ..."
  }
}

// The engine lives for the whole run, as in the program: its image cache
// decodes each picture once.
struct Engine {
  SkinContext* context = nullptr;
  SkinInfoReader reader;
  HWND parent = nullptr;
  SkinFrameList* previous = nullptr;
  SkinListener listener;

  Engine() {
    if (CreateSkinContext(&context, u"\\Software\\Tarvo\\Vocel") != 1 ||
        !skintest::RegisterSkinKinds(context->registry))
      abort();
    context->setManager->SetInfoReader(&reader);
    WNDCLASSW parentClass = {};
    parentClass.lpfnWndProc = &DefWindowProcW;
    parentClass.lpszClassName = u"FuzzScreen";
    RegisterClassW(&parentClass);
    parent = CreateWindowExW(0, u"FuzzScreen", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                             GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
    if (!parent)
      abort();
  }
};

bool WriteSkin(const unsigned char* data, size_t size) {
  HANDLE file = CreateFileW(kSkinPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  CloseHandle(file);
  return ok;
}

// Paints every frame and hands it taps, drags and timer ticks at places
// the input chooses.
void Exercise(SkinFrame* frame, const unsigned char* data, size_t size) {
  ShowWindow(frame->Handle(), SW_SHOW);
  InvalidateRect(frame->Handle(), nullptr, FALSE);
  UpdateWindow(frame->Handle());
  LRESULT result = 0;
  for (size_t i = 0; i + 3 < size && i < 24; i += 4) {
    const LPARAM point = MAKELPARAM(data[i] * 4, data[i + 1] * 4);
    const LPARAM moved = MAKELPARAM(data[i + 2] * 4 - 200, data[i + 3] * 4 - 200);
    frame->HandleMessage(WM_LBUTTONDOWN, 0, point, &result);
    frame->HandleMessage(WM_MOUSEMOVE, 0, moved, &result);
    frame->HandleMessage(WM_LBUTTONUP, 0, moved, &result);
    frame->HandleMessage(WM_TIMER, kSkinSharedTimerId, 0, &result);
    frame->HandleMessage(WM_TIMER, kSkinFirstElementTimerId + data[i] % 4, 0, &result);
  }
  UpdateWindow(frame->Handle());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  CheckParse(data, size);
  static Engine* engine = new Engine;  // lives until exit, as the program's does
  TheErrorStack->Clear();
  if (!WriteSkin(data, size))
    abort();
  SkinFrameList* list = engine->context->builder->Build(kSkinPath, engine->parent, &engine->listener, engine->previous);
  if (!list) {
    if (TheErrorStack->GetLastCode() == 0)
      abort();  // a failed build says why
    return 0;
  }
  for (int i = 0; i < list->Count(); ++i)
    Exercise(list->FrameAt(i), data, size);
  engine->context->builder->Release(engine->previous);
  engine->previous = list;
  return 0;
}
