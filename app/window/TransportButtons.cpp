/*
 * Tells short from long presses with one window timer shared by the commands, so only the latest
 * press is timed. Press clears the command's long flag and starts the first period; if the timer
 * fires before the release, RunHeldAction does the long action and sets the flag. Release reads
 * that flag to choose between the short action and ending the long one. The window must pass the
 * hold timer on to OnHoldTimer.
 */
#include "app/window/TransportButtons.h"

#include "skin/ButtonElement.h"

TransportButtons::TransportButtons(TransportActions* actions, HWND window) : m_actions(actions), m_window(window) {}

TransportButtons::~TransportButtons() {
  if (m_timerId)
    KillTimer(m_window, kHoldTimerId);
}

void TransportButtons::Bind(ButtonElement* const buttons[kTransportCommandCount]) {
  for (int i = 0; i < kTransportCommandCount; ++i)
    m_buttons[i] = buttons[i];
}

UINT TransportButtons::CommandOf(const SkinElement* element) const {
  // Unbound slots are null, so without the element test a null element would match the first of
  // them.
  for (int i = 0; element && i < kTransportCommandCount; ++i) {
    if (m_buttons[i] == element)
      return kCmdRecord + static_cast<UINT>(i);
  }
  return 0;
}

void TransportButtons::ShowPressed(UINT command, bool pressed) {
  if (ButtonElement* button = Button(command))
    button->SetPressed(pressed, false, 0);
}

void TransportButtons::SetButtonState(UINT command, int state) {
  if (ButtonElement* button = Button(command))
    button->SetState(state);
}

void TransportButtons::Press(UINT command, BOOL fromKey) {
  // Button() indexes the array without a check of its own; command 1212 would reach slot 7, one
  // past the end.
  if (!IsTransportCommand(command))
    return;
  if (fromKey)
    ShowPressed(command, true);
  switch (command) {
    case kCmdRecord:
      m_recLong = 0;
      break;
    case kCmdPlay:
      m_playLong = 0;
      break;
    case kCmdStop:
      return;  // acts on release only
    case kCmdPrevious:
      m_prevLong = 0;
      break;
    case kCmdNext:
      m_nextLong = 0;
      break;
    default:
      break;
  }
  // Must be set before StartHold, which reads it to pick the 500 ms period and to let the volume
  // keys step at once.
  m_firstPhase = 1;
  StartHold(command);
}

void TransportButtons::Release(UINT command, BOOL fromKey) {
  if (!IsTransportCommand(command))
    return;
  if (fromKey)
    ShowPressed(command, false);
  StopHold(command);
  switch (command) {
    case kCmdRecord:
      if (!m_recLong)
        m_actions->OnRecord();
      break;
    case kCmdPlay:
      if (!m_playLong)
        m_actions->OnPlay();
      break;
    case kCmdStop:
      m_actions->OnStop();
      break;
    case kCmdPrevious:
      SetButtonState(command, 0);
      if (m_prevLong)
        m_actions->Rewind(FALSE);
      else
        m_actions->StepFile(-1);
      break;
    case kCmdNext:
      SetButtonState(command, 0);
      if (m_nextLong)
        m_actions->FastForward(FALSE);
      else
        m_actions->StepFile(1);
      break;
    default:
      break;
  }
}

void TransportButtons::Cancel(UINT command) {
  // Cancel skips the short action but still ends a rewind or fast-forward that the hold began.
  // Stop has no hold to end.
  if (!IsTransportCommand(command) || command == kCmdStop)
    return;
  StopHold(command);
  if (command == kCmdPrevious || command == kCmdNext) {
    SetButtonState(command, 0);
    if (command == kCmdPrevious && m_prevLong)
      m_actions->Rewind(FALSE);
    if (command == kCmdNext && m_nextLong)
      m_actions->FastForward(FALSE);
  }
}

// The first period is long (a short press acts on release); the volume keys
// take their first small step at once.
void TransportButtons::StartHold(UINT command) {
  if (m_timerId) {
    KillTimer(m_window, kHoldTimerId);
    m_timerId = 0;
  }
  m_heldCommand = command;
  UINT period = kRepeatHoldMs;
  if (m_firstPhase) {
    RunHeldAction();
    period = kFirstHoldMs;
  }
  m_timerId = SetTimer(m_window, kHoldTimerId, period, nullptr);
}

void TransportButtons::StopHold(UINT command) {
  // Releasing an earlier key must not end the hold of one pressed after it.
  if (command != m_heldCommand || !m_timerId)
    return;
  KillTimer(m_window, kHoldTimerId);
  m_timerId = 0;
}

void TransportButtons::OnHoldTimer() {
  if (!m_heldCommand)
    return;
  if (m_firstPhase) {
    m_firstPhase = 0;
    // Restarts at 60 ms before the action runs, because the one-time long actions end the hold
    // themselves; in the other order the timer would be running again after them.
    StartHold(m_heldCommand);
  }
  RunHeldAction();
}

void TransportButtons::RunHeldAction() {
  const UINT command = m_heldCommand;
  if (command == kCmdVolumeUp || command == kCmdVolumeDown) {
    StepVolume(command == kCmdVolumeUp ? 1 : -1);
    return;
  }
  if (m_firstPhase)
    return;
  switch (command) {
    case kCmdRecord:
    case kCmdPlay:
      // Holding Record or Play stops; the release then does nothing.
      StopHold(command);
      ShowPressed(command, false);
      (command == kCmdRecord ? m_recLong : m_playLong) = 1;
      m_actions->OnStop();
      break;
    case kCmdPrevious:
      StopHold(command);
      SetButtonState(command, 1);
      m_prevLong = 1;
      m_actions->Rewind(TRUE);
      break;
    case kCmdNext:
      StopHold(command);
      SetButtonState(command, 1);
      m_nextLong = 1;
      m_actions->FastForward(TRUE);
      break;
    default:
      break;
  }
}

void TransportButtons::StepVolume(int direction) {
  // The step on the press is small and those from the timer are large: a key held for 570 ms moves
  // by 655, then 2620 at 500 ms and again at 560 ms.
  const DWORD step = m_firstPhase ? kSmallVolumeStep : kLargeVolumeStep;
  const DWORD volume = m_actions->GetVolume();
  DWORD next;
  // Compared before adding, so the result stays in range: 65000 plus 655 becomes 65535, and going
  // down, 400 becomes 0 instead of wrapping.
  if (direction > 0)
    next = volume > kMaxVolume - step ? kMaxVolume : volume + step;
  else
    next = volume < step ? 0 : volume - step;
  m_actions->SetVolume(next);
}
