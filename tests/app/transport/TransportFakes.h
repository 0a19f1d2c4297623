// A recorder and a player for the transport controller's tests: they run on
// the test's thread, log every command, keep time by a clock the test
// advances, write or delete the recording's file as the real recorder does,
// and report through the engine's callbacks like the real ones. Beeps and
// timers go through a device whose timers the test fires.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "audio/engine/AudioEngine.h"
#include "app/transport/TransportController.h"

namespace transport_test {

// What happened, in order: commands of the fakes ("rec start"), events the
// main window handled ("ev rec open", "ev play stop 1 1") and the device's
// beeps and timers ("beep begin", "timer keep-awake").
std::vector<std::string>& Log();
// The log since the last call, joined with "; ".
std::string TakeLog();

// Milliseconds the recording clock has run; recorders record while it runs.
void AdvanceClock(DWORD ms);

// The next recorder made answers no encoder, so no chain can be built.
void RecorderWithoutEncoder();
// The open recorder (not the monitor) fails as a full card makes it, or a
// pulled card, which leaves the file hidden.
void FailRecording(bool cardPulled);
// The open recorder's chain keeps nothing of what it captures from now on,
// as the voice activation drops silence.
void KeepNothingRecorded();
// The open player reaches the end of its file.
void ReachEndOfFile();
// Where the player stands (a seek moves it too).
void SetPlayPosition(DWORD ms);
// The path and encoder of the last recording opened.
std::u16string LastRecordingPath();
std::u16string LastEncoderName();
// The filter n places up the open recording's chain from its tail (0 = the
// tail), with a reference added; null when there is none.
AudioFilter* RecordingChainFilter(int n);

AudioEngineComponents FakeComponents();
TransportDevice FakeDevice();
// Fires the armed timer of that interval; false when none is armed.
bool FireTimer(UINT elapseMs);

// The engine's callbacks queue events; Pump hands them to the controller as
// the main window does (clearing the pending actions it clears) until none
// is left.
// Forgets the log, the events, the timers and the clock of an earlier test
// of the process.
void Connect(AudioEngine* engine, TransportController* controller);
void Pump();

}  // namespace transport_test
