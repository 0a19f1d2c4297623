// The desktop keyboard as the device's keys.

#include "display/KeyMap.h"

#include "display/SdlVideo.h"

#if __has_include(<SDL_keycode.h>)
#include <SDL_keycode.h>
#define VOCEL_SDL_KEYS 1
#endif

namespace platform::display {

#ifdef VOCEL_SDL_KEYS

namespace {

struct KeyRow {
  int host;
  UINT device;
};

// Searched by host key, so several host keys may share one device key, as F6 and Page Up do.
const KeyRow kKeys[] = {
    {SDLK_F1, VK_TSOFT1},        {SDLK_F2, VK_TSOFT2},        {SDLK_ESCAPE, VK_TBACK},
    {SDLK_BACKSPACE, VK_BACK},   {SDLK_RETURN, VK_RETURN},    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_UP, VK_UP},            {SDLK_DOWN, VK_DOWN},        {SDLK_LEFT, VK_LEFT},
    {SDLK_RIGHT, VK_RIGHT},      {SDLK_SPACE, VK_SPACE},      {SDLK_TAB, VK_TAB},
    {SDLK_DELETE, VK_DELETE},    {SDLK_F8, VK_TSTAR},         {SDLK_F9, VK_TPOUND},
    {SDLK_F3, VK_TTALK},         {SDLK_F4, VK_TEND},          {SDLK_F6, VK_TVOLUMEUP},
    {SDLK_F7, VK_TVOLUMEDOWN},   {SDLK_PAGEUP, VK_TVOLUMEUP}, {SDLK_PAGEDOWN, VK_TVOLUMEDOWN},
    {SDLK_F10, VK_TRECORD},      {SDLK_LSHIFT, VK_LSHIFT},    {SDLK_RSHIFT, VK_RSHIFT},
    {SDLK_LCTRL, VK_LCONTROL},   {SDLK_RCTRL, VK_RCONTROL},   {SDLK_LALT, VK_LMENU},
    {SDLK_RALT, VK_RMENU},
};

// Button n has the code 0xC0 + n, up to 0xCF for button 15; the presenter's IsDeviceButton tests
// the same range.
constexpr UINT kFirstApplicationButton = 0xC1;

// Ctrl+F1...F12 are buttons 1-12, Ctrl+Shift+F1...F3 buttons 13-15.
UINT ApplicationButtonOf(int hostKeyCode, uint16_t modifiers) {
  if (hostKeyCode < SDLK_F1 || hostKeyCode > SDLK_F12)
    return 0;
  // Ctrl+Shift+F3 gives 2 + 12 = 14, which is button 15 (0xCF). Ctrl+Shift+F4 gives 15 and is
  // refused with 0.
  const int number = hostKeyCode - SDLK_F1 + ((modifiers & kHostShift) ? 12 : 0);
  return number < 15 ? kFirstApplicationButton + number : 0;
}

}  // namespace

// Control is looked at first, since the table would otherwise turn Ctrl+F1 into a soft key. A
// Control combination that is no button falls through to its plain meaning, so Ctrl+Shift+F4 still
// ends as VK_TEND.
UINT DeviceKeyOf(int hostKeyCode, uint16_t modifiers) {
  if (modifiers & kHostControl) {
    if (UINT button = ApplicationButtonOf(hostKeyCode, modifiers))
      return button;
  }
  // SDL names letter keys by their lower-case characters, while the device's key codes are the
  // capitals, whatever Shift says.
  if (hostKeyCode >= SDLK_a && hostKeyCode <= SDLK_z)
    return 'A' + (hostKeyCode - SDLK_a);
  // With Shift the digit row types other characters; they come as text.
  if (hostKeyCode >= SDLK_0 && hostKeyCode <= SDLK_9)
    return (modifiers & kHostShift) ? 0 : '0' + (hostKeyCode - SDLK_0);
  if (hostKeyCode >= SDLK_KP_1 && hostKeyCode <= SDLK_KP_9)
    return '1' + (hostKeyCode - SDLK_KP_1);
  // SDL numbers the keypad's 0 after its 9, so it cannot join the range above.
  if (hostKeyCode == SDLK_KP_0)
    return '0';
  for (const KeyRow& row : kKeys) {
    if (row.host == hostKeyCode)
      return row.device;
  }
  return 0;
}

#else

UINT DeviceKeyOf(int, uint16_t) { return 0; }

#endif

// *key is nonzero just for TypedAs::Key; the caller then sends both the press and the release.
TypedAs HowTyped(char32_t character, UINT* key) {
  *key = 0;
  if (character == U'*' || character == U'#') {
    *key = character == U'*' ? VK_TSTAR : VK_TPOUND;
    return TypedAs::Key;
  }
  // Passing these on as text too would enter them twice.
  if ((character >= U'a' && character <= U'z') || (character >= U'A' && character <= U'Z') ||
      (character >= U'0' && character <= U'9') || character == U' ')
    return TypedAs::AlreadyTyped;
  return TypedAs::Text;
}

}  // namespace platform::display
