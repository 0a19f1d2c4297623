/*
 * Switches one place on the skin between a title text and a message text: ShowInfo shows one and
 * hides the other. Recorder events end in ShowMessage, which restarts or drops the window's status
 * timer, while player events touch just the title. The window must pass that timer on to
 * RestoreTitle, or a temporary message stays up.
 */
#include "app/window/StatusLine.h"

#include "app/window/TransportButtons.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"
#include "skin/TextElement.h"

StatusLine::StatusLine(HWND window) : m_window(window) {}

// The timer belongs to the window, so it would go on firing after this object is gone.
StatusLine::~StatusLine() { KillTimer(m_window, kStatusTimerId); }

void StatusLine::Bind(TextElement* title, TextElement* info) {
  m_title = title;
  m_info = info;
  if (!m_bound) {
    m_bound = 1;
    ShowInfo(false);
  }
}

void StatusLine::ShowInfo(bool show) {
  if (m_info)
    m_info->Show(show ? SW_SHOW : 0);
  if (m_title)
    m_title->Show(show ? 0 : SW_SHOW);
}

void StatusLine::SetTitle(const WCHAR* text) {
  if (m_title)
    m_title->SetText(text ? text : u"");
}

void StatusLine::ShowMessage(const WCHAR* text, BOOL temporary) {
  // A timer left from an earlier temporary message would otherwise take down a lasting one, such
  // as the paused text.
  KillTimer(m_window, kStatusTimerId);
  const bool show = text && text[0];
  if (m_info)
    m_info->SetText(show ? text : u"");
  ShowInfo(show);
  if (show && temporary)
    SetTimer(m_window, kStatusTimerId, kStatusMessageMs, nullptr);
}

void StatusLine::ShowMessage(UINT stringId, BOOL temporary) {
  WCHAR text[kSharedTextBufferChars];
  LoadResString(stringId, text, kSharedTextBufferChars);
  ShowMessage(text, temporary);
}

void StatusLine::RestoreTitle() {
  KillTimer(m_window, kStatusTimerId);
  ShowInfo(false);
}

void StatusLine::OnRecorderOpened(BOOL ok, BOOL showName, const WCHAR* fileName) {
  m_recordingShown = 0;
  if (!ok)
    SetTitle(nullptr);
  else if (showName)
    SetTitle(fileName);
}

void StatusLine::OnRecorderStarted(BOOL ok, const WCHAR* fileName) {
  if (!ok)
    return;
  SetTitle(fileName);
  ShowMessage(IDS_RECORDING_STARTED, TRUE);
  m_recordingShown = 1;
}

void StatusLine::OnRecorderPaused(BOOL ok) {
  if (ok)
    ShowMessage(IDS_RECORDING_PAUSED, FALSE);
}

void StatusLine::OnRecorderClosed(BOOL ok) {
  if (!ok)
    SetTitle(nullptr);
  // Set by a successful start and cleared on open, so a recorder that was opened but never started
  // closes without a message.
  if (m_recordingShown) {
    ShowMessage(IDS_RECORDING_STOPPED, TRUE);
    m_recordingShown = 0;
  }
}

void StatusLine::OnPlayerOpened(BOOL ok, const WCHAR* fileName) { SetTitle(ok ? fileName : nullptr); }

void StatusLine::OnPlayerClosed(BOOL ok) {
  if (!ok)
    SetTitle(nullptr);
}

void FormatVolumeText(DWORD volume, WCHAR* out, int outChars) {
  WCHAR label[kSharedTextBufferChars];
  LoadResString(IDS_VOLUME, label, kSharedTextBufferChars);
  // Rounds down: 65534 gives 99, and just 65535 gives 100.
  swprintf(out, static_cast<size_t>(outChars), u"%s %d%%", label, static_cast<int>(volume * 100 / kMaxVolume));
}
