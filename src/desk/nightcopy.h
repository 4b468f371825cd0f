#pragma once

#include "nightstore.h"

#include <memory>
#include <string>

namespace stridemark {

class RaceFolder;

// A night kept as files in a folder of its own (an export, a night moved
// in, the lists a desk's folder held before it met the server, a folder set
// aside): the files store over it. Made by the files store itself, so that
// the operations name no store.
class NightInFolder {
public:
    virtual ~NightInFolder() = default;
    virtual NightStore& store() = 0;
    virtual RaceFolder& folder() = 0;
};
// dir ends in '/'; nothing is read or written until the store is asked.
std::unique_ptr<NightInFolder> nightInFolder(const std::string& dir);
// The single desk's night: the files store over the desk's own data folder.
std::unique_ptr<NightStore> nightInDataFolder(RaceFolder& folder);

// Every race of one store's record kept in the other's (an export, a night
// moved onto a server, a record set aside as files).
void copyRecord(const NightStore& from, NightStore& to);

// Whether the night has begun: a bet, a result, a payment or a recorded
// race, or a race past the first.
bool nightBegun(const NightStore& store);

// The night one store keeps, kept by the other, which has not begun one:
// the race in progress with its money, the card, the roster and the
// scratches, the night's record, and the receipts with their night's number
// and count. Returns why not (nothing is kept), or empty when copied. A
// list that cannot be read whole is refused (FileError).
std::string copyNight(NightStore& from, NightStore& to);

} // namespace stridemark
