// The simulated network's switch: the device's lines and its current call,
// changed by the device tool and told to every open line.

#include "tapi/tapi_private.h"

#include "device/HostFile.h"
#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "ipc/RunFiles.h"

#include <tapi.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::tapi {

namespace {

// Keeps the device's line list and its one current call in files of the phone folder, and changes
// the call on request. Each change opens a SwitchFile, which locks and reads the stored call; the
// call is then edited in memory, and Publish writes and broadcasts it before the destructor gives
// up the lock. Open must have succeeded before the other methods are used. A call starts as
// offering or proceeding, may become connected, and ends as disconnected and then idle.
constexpr char kVoiceWord[] = "voice";
constexpr char kReceiveWord[] = "receive";
// A line per line device: far below this.
constexpr size_t kMaxLinesFileBytes = 64 * 1024;

// The switch's file: the last call id given out and the current call.
struct SwitchRecord {
  // Stands outside the call, so that clearing the call does not restart the numbering.
  uint32_t lastCallId;
  CallNotice call;  // callId 0: none
};

std::string LinesPath() {
  return PhoneFolder() + "/lines";
}

// Only the folder's existence matters; the descriptor is not kept.
bool EnsurePhoneFolder() {
  HostFd folder(OpenRootFolder(kPhoneFolderName, true));
  return folder.IsOpen();
}

// The index in the list is the line device's id: for "receive voice" the answer is 1. An
// unreadable list and a list without a voice line both give -1.
int FirstVoiceLine() {
  std::vector<device::PhoneLineKind> lines;
  if (!device::PhoneLines(&lines))
    return -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == device::PhoneLineKind::Voice)
      return static_cast<int>(i);
  }
  return -1;
}

// Disconnected still counts as live; only idle, or no call at all, leaves room for a new one.
bool IsLive(const CallNotice& call) {
  return call.callId != 0 && call.state != LINECALLSTATE_IDLE;
}

// Holds the switch's file locked: changes of two tools never interleave,
// and their notices reach each line in the order of the changes.
class SwitchFile {
 public:
  ~SwitchFile() {
    if (m_file >= 0)
      close(m_file);  // also lets the lock go
  }

  bool Open(std::string* failure) {
    if (!EnsurePhoneFolder()) {
      *failure = "cannot make the phone folder";
      return false;
    }
    // Through the root's descriptor: a link in its place is refused.
    m_file = OpenRootFile(kPhoneFolderName + std::string("/call"), O_RDWR | O_CREAT | O_NONBLOCK, 0644);
    struct stat info;
    // Only a regular file is accepted. The lock is taken before the read, as otherwise another
    // tool could change the call between this read and the write in Publish.
    if (m_file < 0 || fstat(m_file, &info) != 0 || !S_ISREG(info.st_mode) ||
        ipc::LockRetrying(m_file, LOCK_EX) != 0) {
      *failure = std::string("cannot open the phone's call: ") + std::strerror(errno);
      return false;
    }
    // Zeroed first, so that whatever a short read does not fill is 0.
    std::memset(&m_record, 0, sizeof m_record);
    ssize_t got = pread(m_file, &m_record, sizeof m_record, 0);
    const CallNotice& call = m_record.call;
    if (got != static_cast<ssize_t>(sizeof m_record) || call.magic != kCallNoticeMagic ||
        call.numberChars > device::kMaxPhoneNumberChars)
      std::memset(&m_record.call, 0, sizeof m_record.call);  // new, or not ours: no call
    // The counter is kept when at least its own bytes were read: a file holding just those gives
    // no call, but numbering goes on from there. A new, empty file starts at 0.
    if (got < static_cast<ssize_t>(sizeof m_record.lastCallId))
      m_record.lastCallId = 0;
    return true;
  }

  CallNotice& Call() { return m_record.call; }

  // Stores the call in its new state and tells the lines.
  bool Publish(std::string* failure) {
    // Set here because a cleared call has no magic, and Open takes a record without it for no
    // call.
    m_record.call.magic = kCallNoticeMagic;
    // Written before it is broadcast, so that lines hear only of states that are stored. The lock
    // is still held during the broadcast, which keeps notices in order.
    if (pwrite(m_file, &m_record, sizeof m_record, 0) != static_cast<ssize_t>(sizeof m_record)) {
      *failure = "cannot write the phone's call";
      return false;
    }
    BroadcastNotice(m_record.call);
    return true;
  }

  bool StartCall(const std::u16string& number, bool incoming, bool withheld, device::CallKind kind,
                 std::string* failure) {
    // All checks come before the first change, so a refused call leaves the current one as it was.
    if (IsLive(m_record.call)) {
      *failure = "a call is in progress";
      return false;
    }
    if (number.size() > device::kMaxPhoneNumberChars) {
      *failure = "the number is too long";
      return false;
    }
    int line = FirstVoiceLine();
    if (line < 0) {
      *failure = "the device has no voice line";
      return false;
    }
    CallNotice& call = m_record.call;
    std::memset(&call, 0, sizeof call);
    call.lineDevice = static_cast<uint32_t>(line);
    // Id 0 means no call and is skipped when the counter wraps: after 7 comes 8, after 0xFFFFFFFF
    // comes 1.
    call.callId = ++m_record.lastCallId == 0 ? ++m_record.lastCallId : m_record.lastCallId;
    call.state = incoming ? LINECALLSTATE_OFFERING : LINECALLSTATE_PROCEEDING;
    call.incoming = incoming;
    call.data = kind == device::CallKind::Data;
    call.withheld = withheld;
    call.numberChars = static_cast<uint32_t>(number.size());
    // Copied without a terminator; numberChars alone tells where it ends. The length check above
    // keeps it inside the array.
    std::memcpy(call.number, number.data(), number.size() * sizeof(char16_t));
    return Publish(failure);
  }

 private:
  int m_file = -1;
  SwitchRecord m_record;
};

bool StartCall(const std::u16string& number, bool incoming, bool withheld, device::CallKind kind,
               std::string* failure) {
  // Lives until the return, so one lock covers reading, checking and writing.
  SwitchFile file;
  return file.Open(failure) && file.StartCall(number, incoming, withheld, kind, failure);
}

}  // namespace

}  // namespace platform::tapi

namespace device {

using platform::tapi::SwitchFile;

bool PhoneLines(std::vector<PhoneLineKind>* lines) {
  lines->clear();
  std::string text;
  if (!device::ReadSmallHostFile(platform::tapi::LinesPath(), platform::tapi::kMaxLinesFileBytes, &text)) {
    // A device whose lines were never set has one voice line. Any other read error is a failure.
    if (errno != ENOENT)
      return false;
    lines->push_back(PhoneLineKind::Voice);
    return true;
  }
  std::istringstream file(text);
  std::string word;
  // Words may be parted by any white space. An unknown word fails the whole list, while an empty
  // file is a valid list of no lines.
  while (file >> word) {
    if (word == platform::tapi::kVoiceWord)
      lines->push_back(PhoneLineKind::Voice);
    else if (word == platform::tapi::kReceiveWord)
      lines->push_back(PhoneLineKind::ReceiveOnly);
    else
      return false;
  }
  return true;
}

bool SetPhoneLines(const std::vector<PhoneLineKind>& lines) {
  if (!platform::tapi::EnsurePhoneFolder())
    return false;
  // One word per line in list order, since the order gives the device ids: a voice and a
  // receive-only line are stored as "voice\nreceive\n".
  std::ostringstream text;
  for (PhoneLineKind line : lines)
    text << (line == PhoneLineKind::Voice ? platform::tapi::kVoiceWord : platform::tapi::kReceiveWord) << "\n";
  return device::ReplaceHostFile(platform::tapi::LinesPath(), text.str());
}

bool PhoneCallIn(const std::u16string& number, CallKind kind, std::string* failure) {
  // An empty number is accepted here: the call then comes in with its caller unknown, which
  // differs from withheld.
  return platform::tapi::StartCall(number, true, false, kind, failure);
}

bool PhoneCallWithheld(CallKind kind, std::string* failure) {
  return platform::tapi::StartCall(u"", true, true, kind, failure);
}

bool PhoneCallOut(const std::u16string& number, CallKind kind, std::string* failure) {
  // An outgoing call needs a number; this is tested before the switch's file is touched.
  if (number.empty()) {
    *failure = "no number to dial";
    return false;
  }
  return platform::tapi::StartCall(number, false, false, kind, failure);
}

bool PhoneAnswer(std::string* failure) {
  SwitchFile file;
  if (!file.Open(failure))
    return false;
  unsigned state = file.Call().callId ? file.Call().state : 0;
  // Proceeding is allowed too, because this also answers an outgoing call for the far end. Without
  // a call the state is 0 and matches neither.
  if (state != LINECALLSTATE_OFFERING && state != LINECALLSTATE_PROCEEDING) {
    *failure = "no call to answer";
    return false;
  }
  file.Call().state = LINECALLSTATE_CONNECTED;
  return file.Publish(failure);
}

bool PhoneHangUp(std::string* failure) {
  SwitchFile file;
  if (!file.Open(failure))
    return false;
  if (!platform::tapi::IsLive(file.Call())) {
    *failure = "no call to end";
    return false;
  }
  file.Call().state = LINECALLSTATE_DISCONNECTED;
  // Both states are published under one lock, so lines hear disconnected and then idle with no
  // other change between. If this write fails, idle is not announced.
  if (!file.Publish(failure))
    return false;
  file.Call().state = LINECALLSTATE_IDLE;
  return file.Publish(failure);
}

bool CurrentPhoneCall(PhoneCall* call) {
  *call = PhoneCall();
  SwitchFile file;
  std::string failure;
  // Takes the lock although it only reads, so it cannot see a half-written record. No live call is
  // a success with an empty answer.
  if (!file.Open(&failure))
    return false;
  const platform::tapi::CallNotice& current = file.Call();
  if (!platform::tapi::IsLive(current))
    return true;
  call->id = current.callId;
  call->state = current.state;
  call->incoming = current.incoming != 0;
  call->kind = current.data ? CallKind::Data : CallKind::Voice;
  call->withheld = current.withheld != 0;
  call->number.assign(current.number, current.numberChars);
  return true;
}

}  // namespace device
