// What the layer's file calls need to know of storage cards: which host
// folders are cards, their size limits and how full they are.
#pragma once

#include <string>
#include <vector>

namespace platform {

constexpr unsigned long long kNoCardLimit = ~0ull;

// The folder at hostPath (a card's folder), opened O_RDONLY | O_DIRECTORY
// from the device root without passing a link; -1 with errno set.
[[nodiscard]] int OpenCardFolder(const std::string& hostPath);

// Whether hostPath is a top-level folder of the device marked as a card.
bool IsCardFolder(const std::string& hostPath);

// The host folder of the card that holds hostPath (the card itself or
// anything inside it); false when hostPath lies on no card.
bool CardFolderOf(const std::string& hostPath, std::string* cardFolder);

// The card's size limit in bytes; 0 when it has none.
unsigned long long CardSizeLimit(const std::string& cardFolder);

// The bytes the files in a folder tree take (their sizes): for a card
// folder, how full the card is.
unsigned long long TreeBytes(const std::string& folder);

// How many more bytes may be written on the card that holds hostPath:
// kNoCardLimit when it lies on no card with a size limit.
unsigned long long RoomOnCard(const std::string& hostPath);

// How many bytes of a write of count bytes at position, into a file of
// fileSize bytes that lies on the card holding hostPath, still fit on it.
unsigned long long BytesThatFit(const std::string& hostPath, unsigned long long fileSize,
                                unsigned long long position, unsigned long long count);

// Whether size bytes coming from elsewhere (a copy, or a move from another
// volume) fit on the card that would hold target; anything fits off cards.
bool FitsOnCard(const std::string& target, unsigned long long size);

// Each insertion of a card gets an identity of its own, kept on the card's
// folder: a handle opened on the card remembers it, and stops working once
// the card is pulled, also after the card has come back (as on a device,
// where a pulled card's handles are dead for good). False when hostPath's
// card folder carries no card (it was pulled meanwhile).
bool CardMountId(const std::string& cardFolder, unsigned long long* mountId);
// Whether the card is still inserted as it was when mountId was read.
bool CardStillInserted(const std::string& cardFolder, unsigned long long mountId);

// The host names of the inserted cards, in byte order.
std::vector<std::string> CardFolderNames();

}  // namespace platform
