// The device's phone: its line devices and the one call the simulated
// network has with it. The layer's own interface, not the platform's: the
// device tool and the tests play the network through it; programs see the
// calls through tapi.h.
//
// <root>/phone/lines  the line devices, one word a line: "voice" (makes
//                     calls; the first one carries the device's calls) or
//                     "receive" (cannot make calls); without the file the
//                     device has one voice line
// <root>/phone/call   the current call (the switch's state)
// <run>/phone/        one socket per open line, through which the switch
//                     tells the line's process of each call state
#pragma once

#include <string>
#include <vector>

namespace device {

enum class PhoneLineKind { Voice, ReceiveOnly };

// The device's line devices in the order of their device ids. False when the
// file cannot be read or names an unknown kind.
bool PhoneLines(std::vector<PhoneLineKind>* lines);
bool SetPhoneLines(const std::vector<PhoneLineKind>& lines);

enum class CallKind { Voice, Data };

struct PhoneCall {
  unsigned id = 0;      // 0: no call
  unsigned state = 0;   // a LINECALLSTATE_ value
  bool incoming = false;
  CallKind kind = CallKind::Voice;
  bool withheld = false;  // an incoming call whose number is not shown
  std::u16string number;  // the other party, as the network gives it
};

// The longest number the network carries.
constexpr size_t kMaxPhoneNumberChars = 512;

// Each of these changes the current call and tells every open line of the
// device's first voice line of the new state before it returns (so a
// program's callback may still be running). False with a reason when the
// change does not fit the current call: a call already in progress, no call
// to answer or end, no voice line, a number too long.
bool PhoneCallIn(const std::u16string& number, CallKind kind, std::string* failure);
bool PhoneCallWithheld(CallKind kind, std::string* failure);
bool PhoneCallOut(const std::u16string& number, CallKind kind, std::string* failure);
bool PhoneAnswer(std::string* failure);  // the device or the far end answers
bool PhoneHangUp(std::string* failure);  // disconnected, then idle

// The current call (id 0 when there is none).
bool CurrentPhoneCall(PhoneCall* call);

}  // namespace device
