// The calls this process has heard of.

#include "tapi/CallRecords.h"

#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>

namespace platform::tapi {

namespace {

// Enough for every call a program could still ask about; older ones are
// forgotten (their handles then answer LINEERR_INVALCALLHANDLE).
constexpr size_t kRememberedCalls = 64;

// The newest notice of one call, with the line of this process that heard it; DescribeCall reports
// that line as hLine.
struct CallRecord {
  CallNotice notice;
  HLINE line;
};

std::mutex& RecordsMutex() {
  static std::mutex* mutex = new std::mutex;  // callbacks may run while the process exits
  return *mutex;
}

// Ordered from the call heard of longest ago to the latest. Touch it only while holding
// RecordsMutex; like the mutex it is never destroyed.
std::deque<CallRecord>& Records() {
  static std::deque<CallRecord>* records = new std::deque<CallRecord>;
  return *records;
}

// The texts part of a LINECALLINFO: the number is the caller's on an
// incoming call, the called party's on an outgoing one.
struct PartyIds {
  DWORD callerFlags;
  DWORD calledFlags;
  bool numberIsCaller;
  bool hasNumber;
};

// An incoming withheld call gives BLOCKED for the caller and no number, even if the notice carries
// one. An incoming call from "123" gives ADDRESS for the caller, an outgoing one to "123" ADDRESS
// for the called party. Without a number both stay UNKNOWN.
PartyIds PartyIdsOf(const CallNotice& notice) {
  PartyIds ids = {LINECALLPARTYID_UNKNOWN, LINECALLPARTYID_UNKNOWN, notice.incoming != 0, false};
  if (notice.incoming && notice.withheld) {
    ids.callerFlags = LINECALLPARTYID_BLOCKED;
  } else if (notice.numberChars > 0) {
    ids.hasNumber = true;
    (notice.incoming ? ids.callerFlags : ids.calledFlags) = LINECALLPARTYID_ADDRESS;
  }
  return ids;
}

// Expects info zeroed by DescribeCall; fields not set here stay 0.
void FillFixedPart(const CallRecord& record, LINECALLINFO* info) {
  const CallNotice& notice = record.notice;
  info->hLine = record.line;
  info->dwLineDeviceID = notice.lineDevice;
  info->dwAddressID = 0;
  info->dwBearerMode = notice.data ? LINEBEARERMODE_DATA : LINEBEARERMODE_VOICE;
  info->dwRate = notice.data ? 9600 : 0;
  info->dwMediaMode = notice.data ? LINEMEDIAMODE_DATAMODEM : LINEMEDIAMODE_INTERACTIVEVOICE;
  info->dwCallID = notice.callId;
  info->dwCallStates = LINECALLSTATE_IDLE | LINECALLSTATE_OFFERING | LINECALLSTATE_PROCEEDING |
                       LINECALLSTATE_CONNECTED | LINECALLSTATE_DISCONNECTED;
  info->dwOrigin = notice.incoming ? LINECALLORIGIN_INBOUND : LINECALLORIGIN_OUTBOUND;
  PartyIds ids = PartyIdsOf(notice);
  info->dwCallerIDFlags = ids.callerFlags;
  info->dwCalledIDFlags = ids.calledFlags;
}

// The number after the fixed part, when it fits.
void FillNumber(const CallNotice& notice, LINECALLINFO* info) {
  PartyIds ids = PartyIdsOf(notice);
  if (!ids.hasNumber)
    return;
  // The terminator counts too: a number of 5 characters takes (5 + 1) * 2 = 12 bytes.
  DWORD bytes = (notice.numberChars + 1) * sizeof(char16_t);
  // Raised even when the number does not fit: the call still succeeds, and the program sees from
  // dwNeededSize how much to offer next time.
  info->dwNeededSize += bytes;
  if (info->dwUsedSize + bytes > info->dwTotalSize)
    return;
  // The text begins right behind the used part, and offsets count from the start of info.
  // dwUsedSize is therefore raised only after the offset has been taken from it.
  char16_t* text = reinterpret_cast<char16_t*>(reinterpret_cast<BYTE*>(info) + info->dwUsedSize);
  std::memcpy(text, notice.number, notice.numberChars * sizeof(char16_t));
  text[notice.numberChars] = 0;
  (ids.numberIsCaller ? info->dwCallerIDOffset : info->dwCalledIDOffset) = info->dwUsedSize;
  (ids.numberIsCaller ? info->dwCallerIDSize : info->dwCalledIDSize) = bytes;
  info->dwUsedSize += bytes;
}

}  // namespace

void RememberCall(const CallNotice& notice, HLINE line) {
  std::lock_guard<std::mutex> guard(RecordsMutex());
  std::deque<CallRecord>& records = Records();
  // Dropping the older record keeps each call id in the list once and moves the call to the young
  // end.
  for (auto record = records.begin(); record != records.end(); ++record) {
    if (record->notice.callId == notice.callId) {
      records.erase(record);
      break;
    }
  }
  // Runs after the removal above, so news of a remembered call pushes out no other. One record is
  // added per call, so the size cannot pass the limit.
  if (records.size() == kRememberedCalls)
    records.pop_front();
  records.push_back({notice, line});
}

LONG DescribeCall(HCALL call, LINECALLINFO* info) {
  if (!info)
    return LINEERR_INVALPOINTER;
  // Held until info is filled, because record refers into the shared list.
  std::lock_guard<std::mutex> guard(RecordsMutex());
  for (const CallRecord& record : Records()) {
    // A call's handle is simply its call id.
    if (record.notice.callId != call)
      continue;
    // Below the fixed size only dwNeededSize is written.
    if (info->dwTotalSize < sizeof(LINECALLINFO)) {
      info->dwNeededSize = sizeof(LINECALLINFO);
      return LINEERR_STRUCTURETOOSMALL;
    }
    // The buffer size is the program's own input and must survive the clearing.
    DWORD total = info->dwTotalSize;
    std::memset(info, 0, sizeof(LINECALLINFO));
    info->dwTotalSize = total;
    // FillNumber appends at dwUsedSize, so both sizes must be set before it runs.
    info->dwNeededSize = info->dwUsedSize = sizeof(LINECALLINFO);
    FillFixedPart(record, info);
    FillNumber(record.notice, info);
    return 0;
  }
  return LINEERR_INVALCALLHANDLE;
}

}  // namespace platform::tapi
