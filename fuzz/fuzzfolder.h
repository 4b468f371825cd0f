#pragma once

// A scratch data folder for one fuzzing process: each input is written there as
// the data file it stands for and loaded the way the program loads it.

#include "core/money.h"
#include "desk/race.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace stridemark::fuzz {

// The folder lives as long as the process and is removed when it ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/stridemark-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern + "/";
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline const std::string& scratchFolder()
{
    static const ScratchFolder folder;
    return folder.path();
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

// A small race on the scratch folder: a card, two bettors, three paid bets
// (bettor 1 on post 3; bettor 2 on posts 4 and 5, the last turn), a Night
// file naming race 1 with its result official, and its Results; no Payments.
inline void writeRace()
{
    std::string card;
    for (int post = 1; post <= 21; ++post)
        card += "\"" + std::to_string(post) + "\",\"0\",\"" + std::to_string(post) + "\",\"H" + std::to_string(post) +
                "\"\r\n";
    const std::string files[][2] = {
        {"Horses", card},
        {"Bettors", "1,\"A\"\r\n2,\"B\"\r\n"},
        {"Bets", "1,3,1,10\r\n2,4,1,5\r\n2,5,2,2\r\n"},
        {"Betsbackup", "1,3,1,10\r\n2,4,1,5\r\n2,5,2,2\r\n"},
        {"Night", "1,\"s1\",\"OFFICIAL\"\r\n"},
        {"Results", "1,\"s1\",3,4,5,\"10\"\r\n"},
        {"Resultsbackup", "1,\"s1\",3,4,5,\"10\"\r\n"},
        {"Turn", ""},
    };
    for (const auto& [name, text] : files)
        writeInput(name.c_str(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    for (const char* gone : {"Payments", "Paymentsbackup", "Receipts", "Transition", "Night.damaged", "Bets.damaged"})
        removeFile(gone);
}

// The race of the program, its data folder the scratch folder.
struct ScratchRace {
    Race race{scratchFolder(), [](double v) { return formatMoney(v, DollarsGrouped); }};
    ScratchRace() { race.setDataDir(scratchFolder()); }
};

} // namespace stridemark::fuzz
