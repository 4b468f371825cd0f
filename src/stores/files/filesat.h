#pragma once

// The files store of a folder other than the desk's, and what the files
// store reads and writes in any folder of races.

#include "stores/files/filenightstore.h"

#include <string>

namespace stridemark {

// The files store of a folder other than the desk's (an export, a night
// moved in, a kept folder).
class FilesAt : public NightInFolder {
public:
    explicit FilesAt(const std::string& dir) : folder_(dir, [](double v) { return std::to_string(v); })
    {
        folder_.state.dataDir = dir;
    }
    FileNightStore& store() override { return store_; }
    RaceFolder& folder() override { return folder_; }

private:
    RaceFolder folder_;
    FileNightStore store_{folder_};
};

// The race whose files are in folder (ending in '/'): the data folder for
// the race in progress, or a race's folder in the night's record. What
// could not be read whole is said in the values' problems.
RaceValues valuesInFolder(const std::string& folder, const RaceIdentity& race);

// A payment appended to a Payments file: a record cut off by a power cut
// before it (never shown as paid) is taken off first, then the record is
// written and synced.
void appendPaymentTo(const std::string& path, const Payment& payment);

} // namespace stridemark
