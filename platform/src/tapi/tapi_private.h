// The telephony area's own parts: the notice the switch sends to each open
// line, and where the phone's files live. Nothing above platform/ includes
// this.
#pragma once

#include <vocel/phone.h>

#include <cstdint>
#include <string>

namespace platform::tapi {

constexpr uint32_t kCallNoticeMagic = 0x31485056;  // "VPH1"

// One state of one call, as the switch tells it to every open line. Also the
// switch's record of the current call in <root>/phone/call.
struct CallNotice {
  uint32_t magic;
  uint32_t lineDevice;  // the line device that carries the call
  uint32_t callId;      // never 0
  uint32_t state;       // LINECALLSTATE_
  uint32_t incoming;
  uint32_t data;  // a data call (else voice)
  uint32_t withheld;
  uint32_t numberChars;
  char16_t number[device::kMaxPhoneNumberChars];
};

// Whether a notice read from outside is whole and consistent.
bool IsValidNotice(const CallNotice& notice, size_t bytes);

constexpr char kPhoneFolderName[] = "phone";
std::string PhoneFolder();  // <root>/phone

// <run>/phone, made when missing; false unless it is a private folder of
// this user.
bool LineSocketFolder(std::string* folder);

// Sends the notice to every open line of the device; leftovers of ended
// processes are removed.
void BroadcastNotice(const CallNotice& notice);

}  // namespace platform::tapi
