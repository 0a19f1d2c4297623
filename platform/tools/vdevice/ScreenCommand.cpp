// The screen commands of the device tool. They go to the device process
// whose screen was used last (or the one --pid names) over its window
// socket; only processes of the same user answer.

#include "ScreenCommand.h"

#include "ipc/RemoteScreen.h"

#include <vocel/gdidebug.h>
#include <vocel/input.h>

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using platform::ipc::ScreenPeer;
using platform::ipc::WireInput;

namespace {

// A drag moves the stylus in this many steps from its start to its end.
constexpr int kDragSteps = 8;

// Accepts a whole decimal number within low..high, both included. "" fails because nothing was
// read and "12x" because text is left over. errno is cleared first since strtoll sets it on
// overflow but does not reset it on success. The value is written even when the result is false.
bool ParseInt(const char* text, long long low, long long high, long long* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtoll(text, &end, 10);
  return end != text && !*end && errno == 0 && *value >= low && *value <= high;
}

const char* Refusal(DWORD error) {
  switch (error) {
    case ERROR_NOT_ENOUGH_QUOTA: return "too much input is waiting for the program";
    case ERROR_INVALID_PARAMETER: return "the program refused it (off the screen, or the stylus is not down)";
    default: return "the program refused it";
  }
}

// Two failures are told apart: SendInput returning false means no answer came, while a nonzero
// error is the program's own refusal. Both are printed here and give exit code 1, so callers just
// pass the result on.
int Send(const ScreenPeer& peer, WireInput action, long long first, long long second, uint32_t holdMs,
         const std::vector<char>& payload = {}) {
  DWORD error = 0;
  if (!platform::ipc::SendInput(peer, platform::ipc::MakeInputRequest(action, first, second, holdMs), payload, &error)) {
    std::fprintf(stderr, "vdevice: the program (process %lu) did not answer\n", static_cast<unsigned long>(peer.process));
    return 1;
  }
  if (error) {
    std::fprintf(stderr, "vdevice: %s\n", Refusal(error));
    return 1;
  }
  return 0;
}

int Drag(const ScreenPeer& peer, const long long* at) {
  // If the stylus cannot be put down there is nothing to move or lift, so the drag ends here.
  if (int failed = Send(peer, WireInput::StylusDown, at[0], at[1], 0))
    return failed;
  for (int step = 1; step <= kDragSteps; ++step) {
    // Multiplying before dividing keeps the fractions until the end: from 0 to 10 the steps are 1,
    // 2, 3, 5, 6, 7, 8 and 10. The last step lands exactly on the end point. ParseCoordinates
    // limits the values, so the product cannot overflow.
    const long long x = at[0] + (at[2] - at[0]) * step / kDragSteps;
    const long long y = at[1] + (at[3] - at[1]) * step / kDragSteps;
    // A failed move does not stop the drag, because the stylus is down and still has to be lifted.
    // The exit code comes from the final StylusUp.
    Send(peer, WireInput::StylusMove, x, y, 0);
  }
  return Send(peer, WireInput::StylusUp, at[2], at[3], 0);
}

// The key and what to do with it; false for bad usage.
bool ParseKey(int argc, char** argv, UINT* key, WireInput* action) {
  *key = device::KeyByName(argv[1]);
  // KeyByName gives 0 for a name it does not know.
  if (!*key) {
    std::fprintf(stderr, "vdevice: unknown key \"%s\"\n", argv[1]);
    return false;
  }
  *action = WireInput::KeyPress;
  if (argc == 3 && std::strcmp(argv[2], "down") == 0)
    *action = WireInput::KeyDown;
  else if (argc == 3 && std::strcmp(argv[2], "up") == 0)
    *action = WireInput::KeyUp;
  else if (argc == 3)
    return false;
  return true;
}

// UTF-8 to the UTF-16 bytes of a text request; false when it is not UTF-8.
bool TextPayload(const char* utf8, std::vector<char>* payload) {
  const int length = static_cast<int>(std::strlen(utf8));
  // UTF-16 never needs more units than UTF-8 needs bytes, so the byte length is enough room.
  std::vector<WCHAR> text(static_cast<size_t>(length) + 1);
  // Empty text skips the call, since MultiByteToWideChar treats a length of 0 as an error. The
  // result is an empty payload and success.
  const int count = length ? MultiByteToWideChar(CP_UTF8, 0, utf8, length, text.data(), length + 1) : 0;
  if (length && count <= 0) {
    std::fprintf(stderr, "vdevice: the text is not UTF-8\n");
    return false;
  }
  const char* bytes = reinterpret_cast<const char*>(text.data());
  // No NUL is included; the payload's size alone gives the length. "é" is two bytes of UTF-8, one
  // unit here, and so two bytes of payload.
  payload->assign(bytes, bytes + count * sizeof(WCHAR));
  return true;
}

// Writes 5-6-5 pixels (top row first) as a PNG through a DIB of the same
// layout.
bool WritePng(const std::vector<uint16_t>& pixels, int width, int height, const char* path) {
  // BI_BITFIELDS expects three colour masks right after the header, while BITMAPINFO itself has
  // room for one entry. This struct supplies the space, and the call below casts it.
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info = {};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  // A negative height makes the DIB top-down, matching the row order of pixels.
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 16;
  info.header.biCompression = BI_BITFIELDS;
  info.masks[0] = 0xF800;
  info.masks[1] = 0x07E0;
  info.masks[2] = 0x001F;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap)
    return false;
  // DIB rows are padded to a multiple of four bytes: a width of 3 takes 6 bytes and gets a stride
  // of 8. The source rows are packed, so they are copied one at a time.
  const size_t stride = (static_cast<size_t>(width) * 2 + 3) & ~size_t{3};
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<char*>(bits) + stride * y, pixels.data() + static_cast<size_t>(width) * y,
                static_cast<size_t>(width) * 2);
  const bool written = gdidebug::WriteBitmapPng(bitmap, path);
  // The bits belong to the bitmap and go with it, so it is deleted after the PNG has been written.
  DeleteObject(bitmap);
  return written;
}

int Screenshot(const ScreenPeer& peer, const char* path) {
  std::vector<uint16_t> pixels;
  int width = 0;
  int height = 0;
  if (!platform::ipc::FetchScreen(peer, &pixels, &width, &height)) {
    std::fprintf(stderr, "vdevice: no screenshot from the program (process %lu)\n",
                 static_cast<unsigned long>(peer.process));
    return 1;
  }
  if (!WritePng(pixels, width, height, path)) {
    std::fprintf(stderr, "vdevice: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

// A command line checked and read, before any program is asked.
struct ScreenRequest {
  // The kind decides what at holds. For Input it is x and y, with the hold time third for Hold, or
  // the key code first for a key; for Drag it is the start x, y and the end x, y. path points into
  // argv and is not owned.
  enum class Kind { Input, Drag, Screenshot } kind = Kind::Input;
  WireInput action = WireInput::Tap;
  long long at[4] = {};
  std::vector<char> payload;
  const char* path = nullptr;
};

bool ParseCoordinates(char** argv, int count, long long* at) {
  const long long kFar = 1 << 20;  // far off any screen, still an int
  for (int i = 0; i < count; ++i) {
    if (!ParseInt(argv[i], -kFar, kFar, &at[i]))
      return false;
  }
  return true;
}

bool Parse(int argc, char** argv, ScreenRequest* request) {
  const std::string command = argv[0];
  if (command == "tap" && argc == 3) {
    request->action = WireInput::Tap;
    return ParseCoordinates(argv + 1, 2, request->at);
  }
  if (command == "hold" && argc == 4) {
    request->action = WireInput::Hold;
    // The time is checked against its range here, which makes the narrowing cast in Execute
    // lossless.
    return ParseCoordinates(argv + 1, 2, request->at) && ParseInt(argv[3], 0, platform::ipc::kMaxHoldMs, &request->at[2]);
  }
  if (command == "drag" && argc == 5) {
    request->kind = ScreenRequest::Kind::Drag;
    return ParseCoordinates(argv + 1, 4, request->at);
  }
  if (command == "key" && (argc == 2 || argc == 3)) {
    UINT key = 0;
    if (!ParseKey(argc, argv, &key, &request->action))
      return false;
    request->at[0] = key;
    return true;
  }
  if (command == "text" && argc == 2) {
    request->action = WireInput::Text;
    return TextPayload(argv[1], &request->payload);
  }
  if (command == "screenshot" && argc == 2) {
    request->kind = ScreenRequest::Kind::Screenshot;
    request->path = argv[1];
    return true;
  }
  return false;
}

int Execute(const ScreenPeer& peer, const ScreenRequest& request) {
  switch (request.kind) {
    case ScreenRequest::Kind::Drag: return Drag(peer, request.at);
    case ScreenRequest::Kind::Screenshot: return Screenshot(peer, request.path);
    case ScreenRequest::Kind::Input: break;
  }
  // Entries a command does not use are still 0 from the initializer, so text is sent with 0, 0 and
  // a key with 0 as its second value.
  const uint32_t holdMs = request.action == WireInput::Hold ? static_cast<uint32_t>(request.at[2]) : 0;
  return Send(peer, request.action, request.at[0], request.at[1], holdMs, request.payload);
}

}  // namespace

// These names have to match the ones Parse handles: a command added there must be added here to be
// recognised.
bool IsScreenCommand(const char* command) {
  for (const char* each : {"tap", "hold", "drag", "key", "text", "screenshot"}) {
    if (std::strcmp(command, each) == 0)
      return true;
  }
  return false;
}

int RunScreenCommand(int argc, char** argv, unsigned long process) {
  ScreenRequest request;
  // Parsing comes before the search for a program, so bad usage returns 2 even when nothing is
  // running.
  if (!Parse(argc, argv, &request))
    return 2;
  ScreenPeer peer;
  // A process of 0 stands for no particular process, which is why the message below differs.
  if (!platform::ipc::FindScreenPeer(static_cast<DWORD>(process), &peer)) {
    if (process)
      std::fprintf(stderr, "vdevice: process %lu has no window on this device\n", process);
    else
      std::fprintf(stderr, "vdevice: no program has a window on this device\n");
    return 1;
  }
  return Execute(peer, request);
}
