// The phone's commands of the device tool.

#include "PhoneCommand.h"

#include "text/Utf.h"

#include <tapi.h>
#include <vocel/contacts.h>
#include <vocel/phone.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each Run function picks its action from argv[0] and the argument count, converts UTF-8 arguments
// to UTF-16 and passes them to the device library, which does the work. Bad usage returns 2
// without a message here. A library call that fails goes through Refused, which prints the reason
// and yields exit code 1. Output is tab-separated rows on stdout, so contact text has its control
// bytes escaped before it is printed.
constexpr char kDataOption[] = "--data";

// Returns the exit code as well as printing, so a caller can report and leave in one expression.
int Refused(const char* command, const std::string& failure) {
  std::fprintf(stderr, "vdevice %s: %s\n", command, failure.c_str());
  return 1;
}

const char* StateName(unsigned state) {
  switch (state) {
    case LINECALLSTATE_OFFERING:
      return "offering";
    case LINECALLSTATE_PROCEEDING:
      return "proceeding";
    case LINECALLSTATE_CONNECTED:
      return "connected";
    default:
      return "other";
  }
}

// Serves both "call show" and a bare "call". Having no call is a normal answer with exit code 0;
// failing to read the state is the error case.
int ShowCall() {
  device::PhoneCall call;
  if (!device::CurrentPhoneCall(&call))
    return Refused("call", "cannot read the phone's call");
  // An id of 0 marks that there is no call, so the other fields are not looked at.
  if (call.id == 0) {
    std::printf("no call\n");
    return 0;
  }
  // The string made by ToUtf8 is a temporary that lives until printf returns, which is why its
  // c_str() may be passed directly.
  std::printf("%u\t%s\t%s\t%s\t%s\n", call.id, call.incoming ? "in" : "out", StateName(call.state),
              call.kind == device::CallKind::Data ? "data" : "voice",
              call.withheld ? "(withheld)" : platform::ToUtf8(call.number).c_str());
  return 0;
}

// Sub-commands that take an optional --data after their operands.
bool TakeKind(int argc, char** argv, int operands, device::CallKind* kind) {
  // argv[0] is the sub-command, so "in 555" has argc 2 with one operand and means voice. With one
  // more argument, that argument has to be --data. On a false return kind has still been set, and
  // the caller must ignore it.
  if (argc == operands + 1) {
    *kind = device::CallKind::Voice;
    return true;
  }
  *kind = device::CallKind::Data;
  return argc == operands + 2 && std::strcmp(argv[operands + 1], kDataOption) == 0;
}

// "none" on its own succeeds and leaves the list empty, which is how a device without lines is
// asked for. Mixed with other words it is an unknown kind and fails.
bool ParseLineKinds(int argc, char** argv, std::vector<device::PhoneLineKind>* lines) {
  if (argc == 2 && std::strcmp(argv[1], "none") == 0)
    return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "voice") == 0)
      lines->push_back(device::PhoneLineKind::Voice);
    else if (std::strcmp(argv[i], "receive") == 0)
      lines->push_back(device::PhoneLineKind::ReceiveOnly);
    else
      return false;
  }
  return !lines->empty();
}

// "First;Middle;Last": missing parts are empty; more than two semicolons
// keep the rest in the last name.
device::Contact ContactFromName(const std::u16string& name) {
  device::Contact contact;
  // "Ann;B;Lee" has semicolons at 3 and 5, giving "Ann", "B" and "Lee". "Ann;B" has no second
  // semicolon, so everything after the first becomes the middle name and the last name stays
  // empty.
  size_t first = name.find(u';');
  contact.firstName = name.substr(0, first);
  if (first == std::u16string::npos)
    return contact;
  size_t second = name.find(u';', first + 1);
  contact.middleName = name.substr(first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1);
  if (second != std::u16string::npos)
    contact.lastName = name.substr(second + 1);
  return contact;
}

void PrintField(const std::u16string& text) {
  // The byte must be unsigned: as a signed char, the UTF-8 bytes from 0x80 up would be negative
  // and be escaped as control characters. A tab in a name comes out as \x09, so it cannot be taken
  // for a column separator.
  for (unsigned char byte : platform::ToUtf8(text)) {
    if (byte < 0x20 || byte == 0x7F)
      std::printf("\\x%02x", byte);
    else
      std::putchar(byte);
  }
}

int ListContacts() {
  std::vector<device::Contact> contacts;
  std::string failure;
  if (!device::ReadContacts(&contacts, &failure))
    return Refused("contact", failure);
  for (const device::Contact& contact : contacts) {
    // Both semicolons are printed even when parts are empty, so the name has the form that
    // "contact add" accepts.
    PrintField(contact.firstName + u";" + contact.middleName + u";" + contact.lastName);
    for (const std::u16string& number : contact.numbers) {
      if (number.empty())
        continue;
      std::putchar('\t');
      PrintField(number);
    }
    std::putchar('\n');
  }
  return 0;
}

}  // namespace

int RunCallCommand(int argc, char** argv) {
  if (argc < 1)
    return ShowCall();
  const std::string command = argv[0];
  std::string failure;
  device::CallKind kind;
  bool done;
  // A known sub-command with the wrong arguments fails its condition, falls through the rest of
  // the chain and ends as bad usage.
  if ((command == "in" || command == "out") && argc >= 2 && TakeKind(argc, argv, 1, &kind)) {
    std::u16string number = platform::FromUtf8(argv[1]);
    done = command == "in" ? device::PhoneCallIn(number, kind, &failure) : device::PhoneCallOut(number, kind, &failure);
  } else if (command == "withheld" && TakeKind(argc, argv, 0, &kind)) {
    done = device::PhoneCallWithheld(kind, &failure);
  } else if (command == "answer" && argc == 1) {
    done = device::PhoneAnswer(&failure);
  } else if (command == "hangup" && argc == 1) {
    done = device::PhoneHangUp(&failure);
  } else if (command == "show" && argc == 1) {
    return ShowCall();
  } else {
    return 2;
  }
  return done ? 0 : Refused("call", failure);
}

int RunPhoneCommand(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[0], "lines") == 0) {
    std::vector<device::PhoneLineKind> lines;
    if (!ParseLineKinds(argc, argv, &lines))
      return 2;
    return device::SetPhoneLines(lines) ? 0 : Refused("phone", "cannot write the phone's lines");
  }
  if (argc != 0)
    return 2;
  std::vector<device::PhoneLineKind> lines;
  if (!device::PhoneLines(&lines))
    return Refused("phone", "the phone's lines cannot be read");
  // The number printed is the position in the list, counted from 0.
  for (size_t i = 0; i < lines.size(); ++i)
    std::printf("%zu\t%s\n", i, lines[i] == device::PhoneLineKind::Voice ? "voice" : "receive");
  return 0;
}

int RunContactCommand(int argc, char** argv) {
  if (argc == 1 && std::strcmp(argv[0], "list") == 0)
    return ListContacts();
  if (argc < 2 || std::strcmp(argv[0], "add") != 0)
    return 2;
  device::Contact contact = ContactFromName(platform::FromUtf8(argv[1]));
  // Numbers are optional: with argc 2 the loop does not run and the contact is added without any.
  for (int i = 2; i < argc; ++i)
    contact.numbers.push_back(platform::FromUtf8(argv[i]));
  std::string failure;
  return device::AddContact(contact, &failure) ? 0 : Refused("contact", failure);
}
