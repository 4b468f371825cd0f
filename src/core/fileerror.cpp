/*
 * Turns failure codes and file steps into the words the operator reads, and throws the failures
 * themselves. A code raised through throwFileError takes its standard description along in the
 * FileError; during() may then add the step, whose title is looked up separately. The report text
 * is built from what the exception carries, not from a second lookup by code.
 */
#include "fileerror.h"

namespace stridemark {

std::string errorDescription(int code)
{
    switch (code) {
    case errc::Overflow: return "Overflow";
    case errc::IndexOutOfRange: return "Subscript out of range";
    case errc::TypeMismatch: return "Type mismatch";
    case errc::BadFileNumber: return "Bad file name or number";
    case errc::FileNotFound: return "File not found";
    case errc::ServerLost: return "Device I/O error";
    case errc::ServerPassword: return "Password needed";
    case errc::FileAlreadyOpen: return "File already open";
    case errc::FileAlreadyExists: return "File already exists";
    case errc::DiskFull: return "Disk full";
    case errc::InputPastEnd: return "Input past end of file";
    case errc::PermissionDenied: return "Permission denied";
    case errc::PathFileAccess: return "Path/File access error";
    case errc::PathNotFound: return "Path not found";
    case errc::PrinterError: return "Printer error";
    // A code without a case still gets a text, so the description is never empty.
    default: return "Device I/O error";
    }
}

const char* fileOpTitle(FileOp op)
{
    // There is no default here, so a compiler that checks enum switches can point out a new FileOp
    // without a title.
    switch (op) {
    case FileOp::None: return "";
    case FileOp::BetsOpen: return "Bets input";
    case FileOp::BetsRead: return "Bets Input";
    case FileOp::BetsAppend: return "Bets Append";
    case FileOp::BetsMissing: return "Bet file empty";
    case FileOp::CardRead: return "Horses input";
    case FileOp::HorsesRead: return "Horses Input";
    case FileOp::HorsesWrite: return "Horses output";
    case FileOp::HorsesbackupWrite: return "Horsesbackup output";
    case FileOp::RosterRead: return "Bettors input";
    case FileOp::BettorsRead: return "Bettors Input";
    case FileOp::BettorsWrite: return "Bettors output";
    case FileOp::BettorsbackupWrite: return "Bettorsbackup output";
    case FileOp::Initialize: return "Initialize";
    case FileOp::Restore: return "Backup";
    case FileOp::ResultsWrite: return "Results output";
    case FileOp::PaymentsWrite: return "Payments output";
    case FileOp::CloseBetting: return "Close Betting";
    case FileOp::ReopenBetting: return "Reopen Betting";
    case FileOp::NextRace: return "Next Race";
    case FileOp::CallOff: return "Clear/Refund All";
    case FileOp::NightReport: return "Night Report";
    case FileOp::NightWrite: return "Night output";
    }
    return "";
}

void throwFileError(int code)
{
    // op stays None here, which lets the innermost during() around the call claim the failure.
    throw FileError(code, errorDescription(code));
}

std::string errorReportText(const FileError& e)
{
    // The hall's server's messages say what happened in words: a number
    // before them tells the operator nothing.
    if (e.code == errc::ServerLost || e.code == errc::ServerPassword) return e.description;
    // The description comes from e, so a special text survives: code 75 thrown with the read-only
    // medium message gives " 75 The data folder is on...", not " 75 Path/File access error".
    std::string text(1, ' ');
    text.append(std::to_string(e.code));
    text.push_back(' ');
    text.append(e.description);
    return text;
}

} // namespace stridemark
