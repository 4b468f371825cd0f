#pragma once

// What the server's store says in its statements and tells the operator:
// the tables' version and lock spaces, what the server's answers mean
// (refused, busy, lost, untrusted, not ready), parameters and values as
// text, and the rows read back as the night's values. Private to the
// database store; the connection itself is in pgconnection.h.

#include "night/racebook.h"

#include "core/fileerror.h"
#include "core/filechannels.h"
#include "core/racestate.h"

#include <charconv>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace stridemark {
namespace pg {

// The version of the night's tables this program works with. The tables are
// made and brought up to date by the organiser's command (stridemark-server
// start), never by a desk: a desk only checks that they are this version.
inline constexpr int NightSchemaVersion = 7;

// The lock space of the bettors' turns.
inline constexpr int TurnLocks = 74140002;
// The lock of the card, the roster and the scratches: one change of them at a time across the desks.
inline constexpr int FilesLock = 74140003;

inline const char* const UndefinedTable = "42P01";

// The server answered, and refused (a constraint, a bad statement).
struct Refused {
    std::string sqlstate;
    std::string message;
};
// The server rolled the transaction back to let another go first (a
// deadlock, a serialization failure): nothing of it was kept, and the whole
// transaction may be sent again.
struct Busy : Refused {};
inline bool busy(const char* sqlstate)
{
    return sqlstate && (std::string_view(sqlstate) == "40P01" || std::string_view(sqlstate) == "40001");
}
// The connection is gone: nothing that was sent is known to have been kept.
struct Lost {
    std::string message;
    // Not gone, never made: the server asked for a password this desk does
    // not have, or did not take the one it has.
    enum class Password { Fine, Missing, Wrong } password = Password::Fine;
};
// The server is not the one this desk trusted (its certificate changed), or
// would talk in clear: nothing was sent to it.
struct Untrusted : Refused {};
// The server has no night's tables of this program's version.
struct NotReady {
    std::string why;
};

using Params = std::vector<std::string>;

inline std::string number(int n)
{
    return std::to_string(n);
}

inline std::string number(long long n)
{
    return std::to_string(n);
}

inline double toDouble(const char* text)
{
    double d = 0;
    const std::string_view s(text);
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

inline int toInt(const char* text)
{
    return static_cast<int>(toDouble(text));
}

// A PostgreSQL array literal of the numbers: {1,2,3}.
template <typename T, typename Get> std::string arrayOf(const std::vector<T>& items, Get get)
{
    std::string text = "{";
    for (const T& item : items) {
        if (text.size() > 1) text += ',';
        text += number(get(item));
    }
    return text + "}";
}

std::string randomToken();

std::string hostName();

// A desk's login as the organiser named the desk (stridemark-server add-desk
// door-2 makes stridemark_desk_door_2: "door-2"); empty for any other login.
std::string deskNameOf(const std::string& login);

// The value an address (a URI or key=value string) gives one option, empty
// when it gives none or does not parse.
std::string addressOption(const std::string& address, const char* keyword);

// What the operator is told when the server does not answer: what was not
// done, and that the desk keeps trying by itself (the state line says since
// when; the library's own words tell the operator nothing).
[[noreturn]] inline void lostServer(const std::string& what)
{
    throw FileError(errc::ServerLost,
                    "The hall's server is not answering: " + what + " Trying again every few seconds.");
}

// The time of day of a moment, as the operator reads it (21:04).
std::string clockTime(std::chrono::system_clock::time_point at);

// The file written beside and renamed over the old one.
void replaceFile(const std::string& path, const std::string& text);

} // namespace pg

namespace pg {

// bytea's text form: \x followed by two hex digits a byte.
inline std::string bytesOf(const char* hex)
{
    std::string bytes;
    if (hex[0] != '\\' || hex[1] != 'x') return bytes;
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (const char* p = hex + 2; p[0] && p[1]; p += 2) bytes += static_cast<char>(value(p[0]) * 16 + value(p[1]));
    return bytes;
}

// A bet of a row whose columns are bettor, post, code and amount in cents.
template <typename Rows> BetRecord betOf(const Rows& r, int i)
{
    return {toInt(r.at(i, 0)), toInt(r.at(i, 1)), toInt(r.at(i, 2)), fromCents(std::stoll(r.at(i, 3)))};
}

// A step of talking to the server: a lost server and a refusal become the
// failure the operator is shown (what was not done, what was refused).
template <typename Step> auto talking(const char* notDone, const char* refused, Step&& step)
{
    try {
        return step();
    } catch (const Lost&) {
        lostServer(notDone);
    } catch (const Refused& e) {
        throw FileError(errc::PermissionDenied,
                        std::string("The server of the night refused ") + refused + ": " + e.message);
    }
}

template <typename Step> auto reading(Step&& step)
{
    return talking("nothing could be read.", "a read", std::forward<Step>(step));
}

} // namespace pg

} // namespace stridemark
