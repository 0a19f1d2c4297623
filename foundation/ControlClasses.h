// The program's own control classes used in its dialog templates:
// "TWebLink" (WebLink.h) and "TProgressCtrl" (ProgressCtrl.h). The program
// and the file manager library each register them at start-up and
// unregister them at shutdown; a class stays registered until every
// registration of it has been undone. UI thread only.
#pragma once

#include <windows.h>

constexpr WCHAR kWebLinkClass[] = u"TWebLink";
constexpr WCHAR kProgressCtrlClass[] = u"TProgressCtrl";

// Bits of RegisterControlClasses.
constexpr UINT kWebLinkClassBit = 0x1;
constexpr UINT kProgressCtrlClassBit = 0x2;

// Registers the classes of the bits (module ResourceInstance); a class that
// is already registered is counted once more instead. FALSE when a class
// could not be registered.
BOOL RegisterControlClasses(UINT which);
// Undoes one registration of each registered class; the class goes when
// its last registration is undone.
void UnregisterControlClasses();
