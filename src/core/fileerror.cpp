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
    case errc::FileAlreadyOpen: return "File already open";
    case errc::FileAlreadyExists: return "File already exists";
    case errc::DiskFull: return "Disk full";
    case errc::InputPastEnd: return "Input past end of file";
    case errc::PermissionDenied: return "Permission denied";
    case errc::PathFileAccess: return "Path/File access error";
    case errc::PathNotFound: return "Path not found";
    case errc::PrinterError: return "Printer error";
    default: return "Device I/O error";
    }
}

void throwFileError(int code) { throw FileError(code, errorDescription(code)); }

std::string errorReportText(const FileError& e)
{
    std::string text(1, ' ');
    text.append(std::to_string(e.code));
    text.push_back(' ');
    text.append(e.description);
    return text;
}

} // namespace stridemark
