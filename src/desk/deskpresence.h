#pragma once

#include <set>
#include <string>
#include <vector>

namespace stridemark {

// A desk's presence on the hall's server, for the main window: the socket
// that wakes it when another desk commits, the connection kept alive while
// a question waits, the state line, and what the store found out for the
// operator. Nothing of the night's money is asked or changed through it.
class DeskPresence {
public:
    virtual ~DeskPresence() = default;

    // The socket that becomes readable when another desk commits a change
    // (-1 when not connected now), and what changed since last asked (the
    // names of what the store keeps: bets, payments, results,
    // race_in_progress, card_posts, roster, scratches, races, turns).
    virtual int changesSocket() const = 0;
    virtual std::set<std::string> takeChanges() = 0;
    // The connection kept (made again when lost) without taking what
    // changed: asked while a question is open on the desk's screen.
    virtual void keepAlive() = 0;
    // Where the night is kept, for the operator ("the hall's server HOST:PORT").
    virtual std::string whereKept() const = 0;
    // Where the desk stands: the server and its night, or since when it has
    // not answered.
    virtual std::string deskState() const = 0;
    virtual bool serverAnswering() const = 0;
    // What the store found out for the operator since last asked (a bet
    // whose answer was lost found kept after all, a turn another desk took
    // while the server was away).
    virtual std::vector<std::string> takeNotices() = 0;
};

} // namespace stridemark
