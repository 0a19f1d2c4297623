// Window classes. Class names are unique in the process and compared
// without case; every class is reachable from every module.

#include "user/ControlSupport.h"
#include "user/user_private.h"

#include <algorithm>
#include <cwctype>

namespace platform::user {

namespace {

// Keeps the process's list of window classes and looks them up by name or by atom. RegisterClassW
// stores its own copy of the caller's record and hands out an atom, UnregisterClassW removes a
// class once no window uses it, and the two query functions copy data out to the caller. The list
// and the atom counter are shared through State() and guarded by its lock, which FindClassLocked
// expects its caller to hold. Names are compared character by character in upper case.
char16_t Fold(char16_t character) {
  if (character < 0x80)
    return (character >= u'a' && character <= u'z') ? static_cast<char16_t>(character - 32) : character;
  return static_cast<char16_t>(std::towupper(static_cast<wint_t>(character)));
}

}  // namespace

std::u16string ToName(LPCWSTR text) {
  return text ? std::u16string(text) : std::u16string();
}

bool NamesEqual(const std::u16string& first, LPCWSTR second) {
  size_t index = 0;
  for (; index < first.size(); ++index) {
    if (!second[index] || Fold(first[index]) != Fold(second[index]))
      return false;
  }
  // The second name must end here as well: "BUTTON" against "Button1" matches for six characters
  // and then fails on the "1".
  return second[index] == 0;
}

std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR nameOrAtom) {
  if (!nameOrAtom)
    return nullptr;
  for (const std::shared_ptr<WindowClass>& each : State().classes) {
    // A value that fits in 16 bits is an atom and not a pointer, so it must not be read as text.
    if (IS_INTRESOURCE(nameOrAtom) ? each->atom == reinterpret_cast<ULONG_PTR>(nameOrAtom)
                                   : NamesEqual(each->name, nameOrAtom))
      return each;
  }
  return nullptr;
}

}  // namespace platform::user

using namespace platform::user;

// ---- RegisterClassW ----
ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName) ||
      !windowClass->lpszClassName[0] || windowClass->cbWndExtra < 0 || windowClass->cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto made = std::make_shared<WindowClass>();
  made->name = windowClass->lpszClassName;
  made->info = *windowClass;
  // The stored record must not point into the caller's memory, which may be gone after the call.
  // The class lives behind a shared_ptr, so its name stays in place when the list grows.
  made->info.lpszClassName = made->name.c_str();
  made->info.lpszMenuName = nullptr;  // menus come from resources by id, never by a caller's pointer
  UserState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (FindClassLocked(windowClass->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  made->atom = state.nextAtom++;
  // The counter has wrapped past 0xFFFF. An atom of 0 would read as a failed registration, so
  // counting resumes at 0xC000.
  if (state.nextAtom == 0)
    state.nextAtom = 0xC000;
  state.classes.push_back(made);
  return made->atom;
}

// ---- UnregisterClassW ----
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  UserState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  std::shared_ptr<WindowClass> found = FindClassLocked(className);
  if (!found) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Windows that still exist go on using their class record, so it stays registered until the last
  // one is gone.
  if (found->windowCount > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  state.classes.erase(std::find(state.classes.begin(), state.classes.end(), found));
  return TRUE;
}

// ---- GetClassInfoW ----
BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, LPWNDCLASSW windowClass) {
  if (!windowClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EnsureSystemClasses();
  std::lock_guard<std::mutex> guard(State().lock);
  std::shared_ptr<WindowClass> found = FindClassLocked(className);
  if (!found) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *windowClass = found->info;  // the name stays valid while the class is registered
  return TRUE;
}

// ---- GetClassNameW ----
int GetClassNameW(HWND window, LPWSTR className, int maxCount) {
  if (!className || maxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::u16string& name = found->windowClass->name;
  // One place is kept for the NUL, and a longer name is cut: "BUTTON" with a maxCount of 4 gives
  // "BUT" and the result 3.
  int count = std::min<int>(static_cast<int>(name.size()), maxCount - 1);
  std::copy(name.begin(), name.begin() + count, className);
  className[count] = 0;
  return count;
}
