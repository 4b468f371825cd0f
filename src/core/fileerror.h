#pragma once

#include <stdexcept>
#include <string>

namespace stridemark {

// The file step a failure happened in. Its title heads the error report, so
// the operator can tell which file let the race down.
enum class FileOp {
    None,
    BetsOpen,    // opening Bets to read the ledger
    BetsRead,    // reading a Bets record
    BetsAppend,  // writing bet records
    BetsMissing, // settling the race without a Bets file
    CardRead,    // the race card reading Horses
    HorsesRead,  // the betting and results screens reading Horses
    HorsesWrite,
    HorsesbackupWrite,
    RosterRead,  // the roster, the scratch and clearing all bets reading Bettors
    BettorsRead, // the betting and results screens reading Bettors
    BettorsWrite,
    BettorsbackupWrite,
    Initialize,
    Restore,
    ResultsWrite,
    PaymentsWrite,
    // The operations of the night, each titled as the operator knows it.
    CloseBetting,
    ReopenBetting,
    NextRace,
    CallOff, // Clear/Refund All Bets
    NightReport,
    NightWrite, // the Night file, in an operation that names none
};

// The title of the error report for a failure in that step; empty for None
// (the box then shows the program's name).
const char* fileOpTitle(FileOp op);

// The numbered failures of the data files and of the race arithmetic. Every
// failing file step throws one; the handler's error boundary turns it into the
// error report (blank, code, blank, description; titled from the file step).
struct FileError : std::runtime_error {
    int code;
    std::string description;
    FileOp op = FileOp::None;

    FileError(int c, std::string d, FileOp o = FileOp::None)
        : std::runtime_error(std::to_string(c) + " " + d), code(c), description(std::move(d)), op(o)
    {
    }
};

// Runs step; a failure that no inner step has claimed is marked as a failure
// of op. The innermost step names the failure.
template <typename Step> decltype(auto) during(FileOp op, Step&& step)
{
    try {
        return step();
    } catch (FileError& e) {
        if (e.op == FileOp::None) e.op = op;
        throw;
    }
}

// Another desk of a shared night moved the race on (Next Race, the off, a
// new result) after this desk read it: nothing was done, and the desk's
// screens are brought up to date before the operator tries again.
struct RaceOvertaken : FileError {
    explicit RaceOvertaken(std::string d, FileOp o = FileOp::None) : FileError(70, std::move(d), o) {}
};

// The race already holds the most bet records it can (counted where the
// desks share the night, so that no desk's own count can overrun it).
struct RaceFilled : FileError {
    explicit RaceFilled(std::string d) : FileError(70, std::move(d)) {}
};

namespace errc {
inline constexpr int Overflow = 6;
inline constexpr int IndexOutOfRange = 9;
inline constexpr int TypeMismatch = 13;
inline constexpr int BadFileNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int ServerLost = 57;      // the shared database cannot be reached
inline constexpr int ServerPassword = 357; // the shared database wants a password this desk does not have right
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int PrinterError = 482;
} // namespace errc

// The description the operator reads for a code.
std::string errorDescription(int code);

[[noreturn]] void throwFileError(int code);

// " 53 File not found": the text of the error report.
std::string errorReportText(const FileError& e);

} // namespace stridemark
