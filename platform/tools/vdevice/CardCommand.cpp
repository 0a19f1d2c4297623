// "vdevice card insert NAME [SIZE]", "card remove NAME", "card list".

#include "CardCommand.h"

#include "text/Utf.h"

#include <vocel/cards.h>

#include <cstdio>
#include <string>

namespace {

int Refused(const char* command, const std::string& error) {
  std::fprintf(stderr, "vdevice card %s: %s\n", command, error.c_str());
  return 1;
}

int Insert(const char* name, const char* size) {
  unsigned long long limit = 0;
  if (size && !device::ParseCardSize(size, &limit))
    return Refused("insert", std::string("bad size \"") + size + "\" (bytes, or a number with K, M or G)");
  std::string error;
  return device::InsertCard(platform::FromUtf8(name), limit, &error) ? 0 : Refused("insert", error);
}

int Remove(const char* name) {
  std::string error;
  return device::RemoveCard(platform::FromUtf8(name), &error) ? 0 : Refused("remove", error);
}

// One card a line: its name, a tab and its size limit in bytes (0: none).
int List() {
  for (const device::CardInfo& card : device::InsertedCards())
    std::printf("%s\t%llu\n", platform::ToUtf8(card.name).c_str(), card.sizeLimit);
  return 0;
}

}  // namespace

int RunCardCommand(int argc, char** argv) {
  const std::string command = argv[0];
  if (command == "insert" && (argc == 2 || argc == 3))
    return Insert(argv[1], argc == 3 ? argv[2] : nullptr);
  if (command == "remove" && argc == 2)
    return Remove(argv[1]);
  if (command == "list" && argc == 1)
    return List();
  return 2;
}
