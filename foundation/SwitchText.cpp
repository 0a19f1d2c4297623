/*
 * Loads the label and the state word as two separate strings and joins them, so callers share one
 * translated pair of state words.
 */
#include "foundation/SwitchText.h"

#include <cwchar>

#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

void FormatSwitchText(UINT labelId, BOOL on, WCHAR* out, int outChars) {
  WCHAR label[kSharedTextBufferChars];
  WCHAR state[kSharedTextBufferChars];
  LoadResString(labelId, label, kSharedTextBufferChars);
  LoadResString(on ? IDS_ON : IDS_OFF, state, kSharedTextBufferChars);
  swprintf(out, static_cast<size_t>(outChars), u"%s: %s", label, state);
}
