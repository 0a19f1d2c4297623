// Turns presses and releases of the transport keys and skin buttons into
// short-press and long-press actions. Record and Play act on release unless
// they were held (a hold stops); Previous and Next step through the files,
// or rewind and fast-forward while held; the volume keys step at once and
// repeat while held. UI thread only.
#pragma once

#include <windows.h>

class ButtonElement;
class SkinElement;

// The transport commands of keys and skin buttons.
constexpr UINT kCmdRecord = 1205;
constexpr UINT kCmdPlay = 1206;
constexpr UINT kCmdStop = 1207;
constexpr UINT kCmdPrevious = 1208;
constexpr UINT kCmdNext = 1209;
constexpr UINT kCmdVolumeUp = 1210;
constexpr UINT kCmdVolumeDown = 1211;
constexpr int kTransportCommandCount = 7;

constexpr UINT_PTR kHoldTimerId = 1215;
constexpr UINT kFirstHoldMs = 500;
constexpr UINT kRepeatHoldMs = 60;
constexpr DWORD kMaxVolume = 65535;
constexpr DWORD kSmallVolumeStep = 655;   // 1 percent
constexpr DWORD kLargeVolumeStep = 2620;  // 4 percent

// What the buttons make happen: the main window, or a test's recorder.
class TransportActions {
 public:
  virtual ~TransportActions() = default;
  virtual void OnRecord() = 0;
  virtual void OnPlay() = 0;
  virtual void OnStop() = 0;
  virtual void Rewind(BOOL on) = 0;
  virtual void FastForward(BOOL on) = 0;
  virtual void StepFile(int step) = 0;
  virtual DWORD GetVolume() = 0;
  virtual void SetVolume(DWORD volume) = 0;
};

class TransportButtons {
 public:
  // window receives the hold timer (kHoldTimerId) as WM_TIMER.
  TransportButtons(TransportActions* actions, HWND window);
  ~TransportButtons();
  TransportButtons(const TransportButtons&) = delete;
  TransportButtons& operator=(const TransportButtons&) = delete;

  // The skin buttons in command order (Record ... Volume down); any may be
  // null.
  void Bind(ButtonElement* const buttons[kTransportCommandCount]);

  static BOOL IsTransportCommand(UINT command) { return command >= kCmdRecord && command <= kCmdVolumeDown; }
  // The command of a bound skin button; 0 for anything else.
  UINT CommandOf(const SkinElement* element) const;

  // fromKey: a hardware key, not a skin button (which shows its own press).
  void Press(UINT command, BOOL fromKey);
  void Release(UINT command, BOOL fromKey);
  // A skin button released outside itself.
  void Cancel(UINT command);
  // Timer kHoldTimerId.
  void OnHoldTimer();

 private:
  ButtonElement* Button(UINT command) const { return m_buttons[command - kCmdRecord]; }
  void ShowPressed(UINT command, bool pressed);
  void SetButtonState(UINT command, int state);
  void StartHold(UINT command);
  void StopHold(UINT command);
  void RunHeldAction();
  void StepVolume(int direction);

  TransportActions* m_actions;
  HWND m_window;
  ButtonElement* m_buttons[kTransportCommandCount] = {};
  UINT_PTR m_timerId = 0;
  UINT m_heldCommand = 0;
  BYTE m_firstPhase = 0;
  BYTE m_recLong = 0;
  BYTE m_playLong = 0;
  BYTE m_prevLong = 0;
  BYTE m_nextLong = 0;
};
