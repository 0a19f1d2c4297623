// Bench driver of the skin engine, run by bench/skin.sh in a device root
// that holds the default skins under \Skins. For the screen of the process
// (VOCEL_SCREEN) it times, by turns and in rounds:
//   engine   loading, building and first painting the default skin of the
//            screen, from a fresh skin context (every picture decoded anew);
//   decode   decoding the same picture files alone with libpng, the decoder
//            the platform uses, into RGB pixels;
//   repaint  one repaint of the time element showing a new second.
// Prints one line: screen, median and best milliseconds of engine and decode,
// engine/decode of the medians and of the bests, and the median repaint.
// Not part of the system: a host program linked with the skin library.
#include "skin/SkinBuilder.h"
#include "skin/SkinContext.h"
#include "skin/SkinFrame.h"
#include "skin/SkinFrameList.h"
#include "skin/SkinInfoReader.h"
#include "skin/SkinSetManager.h"
#include "skin/TimeElement.h"
#include "tests/skin/SkinKinds.h"
#include "vocel/device.h"

#include <png.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const WCHAR kKey[] = u"\\Software\\Tarvo\\Vocel";
const WCHAR kSkins[] = u"\\Skins";
const char* const kPictures[] = {"back.png",     "parts.png",   "digits_a.png", "thumb_a.png",
                                 "volthumb_a.png", "mark_a.png", "button_m.png", "small_m.png"};

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Best(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

HWND MakeScreenWindow() {
  WNDCLASSW screenClass = {};
  screenClass.lpfnWndProc = &DefWindowProcW;
  screenClass.lpszClassName = u"BenchScreen";
  RegisterClassW(&screenClass);
  return CreateWindowExW(0, u"BenchScreen", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                         GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
}

struct Engine {
  SkinContext* context = nullptr;
  SkinInfoReader reader;
  SkinFrameList* list = nullptr;

  bool Build(HWND screen, const WCHAR* path) {
    if (CreateSkinContext(&context, kKey) != 1 || !skintest::RegisterSkinKinds(context->registry))
      return false;
    context->setManager->SetInfoReader(&reader);
    list = context->builder->Build(path, screen, nullptr, nullptr);
    if (!list)
      return false;
    UpdateWindow(screen);
    return true;
  }

  ~Engine() {
    if (context)
      context->Release();
  }
};

// The whole file decoded to RGB, as a peer of the engine's loading.
bool DecodePng(const std::string& hostPath) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, hostPath.c_str()))
    return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  const bool done = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
  const int repaints = 200;
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  HWND screen = MakeScreenWindow();
  SkinContext* chooser = nullptr;
  WCHAR path[MAX_PATH];
  if (!screen || CreateSkinContext(&chooser, kKey) != 1)
    return 1;
  chooser->setManager->SetSkinsFolder(kSkins);
  const bool chosen = chooser->setManager->GetSkinPathForScreen(width, height, path);
  chooser->Release();
  if (!chosen)
    return std::fprintf(stderr, "SkinBench: no default skin for %dx%d\n", width, height), 1;
  std::string folder = device::FileSystemRoot();
  for (const WCHAR* c = path; *c; ++c)
    folder += *c == u'\\' ? '/' : static_cast<char>(*c);
  folder.erase(folder.rfind('/') + 1);

  std::vector<double> engine, decode, repaint;
  for (int round = 0; round < rounds; ++round) {
    double start = NowMs();
    {
      Engine built;
      if (!built.Build(screen, path))
        return std::fprintf(stderr, "SkinBench: the skin does not build\n"), 1;
      engine.push_back(NowMs() - start);
      TimeElement* time = static_cast<TimeElement*>(built.list->FrameAt(0)->FindByName("Time"));
      start = NowMs();
      for (int i = 0; i < repaints; ++i) {
        time->SetTime(0, (i + 1) * 1000);
        UpdateWindow(screen);
      }
      repaint.push_back((NowMs() - start) / repaints);
    }
    start = NowMs();
    for (const char* picture : kPictures) {
      if (!DecodePng(folder + picture))
        return std::fprintf(stderr, "SkinBench: cannot decode %s\n", picture), 1;
    }
    decode.push_back(NowMs() - start);
  }
  std::printf("%4dx%-4d %10.3f %10.3f %10.3f %10.3f %9.2f %9.2f %9.4f\n", width, height, Median(engine), Best(engine),
              Median(decode), Best(decode), Median(engine) / Median(decode), Best(engine) / Best(decode),
              Median(repaint));
  DestroyWindow(screen);
  return 0;
}
