#pragma once

// A scratch data folder for one fuzzing process: each input is written there as
// the data file it stands for and loaded the way the program loads it.

#include "core/datafiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace stridemark::fuzz {

inline const std::string& scratchFolder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/stridemark-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern + "/";
    }();
    return folder;
}

// Writes the input as the named file of the scratch folder; returns its path.
inline std::string writeInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = scratchFolder() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

inline void removeFile(const char* name) { std::remove((scratchFolder() + name).c_str()); }

// A race whose data folder is the scratch folder, with its file channels.
struct ScratchRace {
    RaceState race;
    FileChannels files;
    ScratchRace() { race.dataDir = scratchFolder(); }
};

} // namespace stridemark::fuzz
