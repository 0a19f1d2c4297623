// The device's storage cards, as the person or the test in front of the
// device inserts and removes them. This is the layer's own interface, not
// the platform's; the device tool (`vdevice card ...`) and tests call it,
// the system sees the cards only as folders of the file system.
//
// An inserted card is the top-level folder "\<name>" with the storage-card
// attribute (0x100). A removed card keeps its contents on the host, in
// <root>/cards/<name>, until it is inserted again. A card may carry a size
// limit: it then reports that much space, and writes beyond it fail with
// ERROR_DISK_FULL (112), so a full card needs no real card.
#pragma once

#include <string>
#include <vector>

namespace device {

struct CardInfo {
  std::u16string name;           // the card's folder name, as stored
  unsigned long long sizeLimit;  // bytes; 0: no limit, the host disk's space
};

// Inserts the card (empty on its first insertion). A card that is inserted
// already takes the new size limit. Fails with a text in *error for a name
// that cannot be a top-level folder or that a folder which is no card uses.
bool InsertCard(const std::u16string& name, unsigned long long sizeLimit, std::string* error);
// Removes an inserted card; its contents wait on the host for the next insert.
bool RemoveCard(const std::u16string& name, std::string* error);
// The inserted cards, in the order the device lists them.
std::vector<CardInfo> InsertedCards();

// "64M", "1G", "512K" or a plain number of bytes; false for anything else.
bool ParseCardSize(const std::string& text, unsigned long long* bytes);

// Applies a card setting "NAME[:SIZE];NAME[:SIZE]..." (VOCEL_CARDS): the
// listed cards are inserted with their limits, every other card removed.
// An empty setting removes every card.
bool ApplyCardSetting(const std::string& setting, std::string* error);

}  // namespace device
