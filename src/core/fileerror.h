#pragma once

#include <stdexcept>
#include <string>

namespace stridemark {

// The numbered failures of the data files and of the race arithmetic. Every
// failing file step throws one; the handler's error boundary turns it into the
// error report (blank, code, blank, description; titled with the operation label).
struct FileError : std::runtime_error {
    int code;
    std::string description;

    FileError(int c, std::string d)
        : std::runtime_error(std::to_string(c) + " " + d), code(c), description(std::move(d)) {}
};

namespace errc {
inline constexpr int Overflow = 6;
inline constexpr int IndexOutOfRange = 9;
inline constexpr int TypeMismatch = 13;
inline constexpr int BadFileNumber = 52;
inline constexpr int FileNotFound = 53;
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
