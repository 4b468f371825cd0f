#include "racerecovery.h"

#include "bettingdesk.h"
#include "racecard.h"
#include "night/receiptbook.h"
#include "raceroster.h"
#include "desk/night/nightrecord.h"
#include "settlement.h"
#include "deskfolder.h"
#include "desknotes.h"

#include "core/recordform.h"

#include <algorithm>
#include <set>
#include <cctype>

namespace stridemark {

std::vector<std::string> RaceRecovery::recover()
{
    // The start reads the night once: what it finds does not change under
    // it unless it changes it itself.
    const ReadsHeld held(store_);
    std::vector<std::string> told;
    takeDeskFolderIn(store_, folder_, told);
    bool raceBegun = false;
    try {
        raceBegun = store_.readRaceInProgress().has_value();
    } catch (const FileError&) {
    }
    for (std::string& t : night_.recoverNight()) told.push_back(std::move(t));
    if (!raceBegun) {
        try {
            // The night's first race began just now: a store that checks
            // every bet against the card learns which posts run in it.
            folder_.sharing([](const ListsMoved&) {});
        } catch (const FileError&) {
            // The server away: the next change of the card tells it.
        }
    }
    settlement_.catchUpSettlementBackups();
    try {
        ledger_.checkBetsAtStart();
    } catch (const FileError&) {
        // Reported by the first bet that cannot be written.
    }
    try {
        for (std::string& t : store_.checkReceipts()) told.push_back(std::move(t));
    } catch (const FileError&) {
        // Told at the first receipt or scan that needs them.
    }
    try {
        for (std::string& t : finishRefund()) told.push_back(std::move(t));
    } catch (const FileError& e) {
        told.push_back("A refund cut off when the program stopped could not be finished yet (" +
                       std::to_string(e.code) + " " + e.description +
                       "). It is tried again at the next start, and at the next Next Race or Clear/Refund All "
                       "Bets; check the bettors' lists before any more refunds.");
    }
    return told;
}

std::vector<std::string> RaceRecovery::finishRefund()
{
    DeskNotes notes(folder_);
    std::optional<RefundIntent> intent;
    try {
        intent = notes.refund();
    } catch (const FileError& e) {
        const std::string kept = notes.setAside(DeskNotes::Note::Refund);
        return {"The Refund file, which holds a refund under way and its list, cannot be read (" +
                std::to_string(e.code) + " " + e.description + "). It is kept as " + kept +
                " in the data folder and nothing was done from it: check the bettors' lists before any more "
                "refunds."};
    }
    if (!intent) {
        // Cut off while it was written: no step of the refund began.
        notes.drop(DeskNotes::Note::Refund);
        return {};
    }
    const RaceIdentity now = gate_.inProgress().race;
    double total = 0;
    for (const BetRecord& bet : intent->minusBets) total -= bet.amount;
    bool made = false;
    // The refund's records as far as they reached the bets, from where it
    // began: all of them, the first part of them, or none.
    const auto reachedIn = [&](const std::vector<BetRecord>& records) {
        std::size_t reached = 0;
        for (std::size_t at = static_cast<std::size_t>(intent->recordsBefore); at < records.size(); ++at) {
            std::size_t k = 0;
            while (k < intent->minusBets.size() && at + k < records.size() && records[at + k] == intent->minusBets[k])
                ++k;
            reached = std::max(reached, k);
        }
        return reached;
    };
    const bool recorded = !(now == intent->race) && night_.inRecord(intent->race);
    if (intent->kind == RefundIntent::Kind::ClearAll) {
        // The call-off's own intent is finished before this: the race it
        // called off is no longer in progress once it is done.
        made = !(now == intent->race);
    } else if (recorded) {
        // The race was recorded since (another desk's Next Race on a shared
        // night): its record says how far the refund reached, and nothing
        // can be added to a race that is over.
        const std::size_t reached = reachedIn(night_.recordedBets(intent->race));
        const std::string folder = night_.recordFolderOf(intent->race);
        made = reached > 0 || intent->minusBets.empty();
        if (made && reached < intent->minusBets.size()) {
            notes.drop(DeskNotes::Note::Refund);
            return {"The program stopped during " + refundTitle(*intent) + ", and race " +
                    std::to_string(intent->race.number) + " was recorded with only part of its refunds (" +
                    std::to_string(reached) + " of " + std::to_string(intent->minusBets.size()) +
                    " minus bets). Nothing more can be added to a race that is over: ask for help before those "
                    "bettors are paid back by hand." +
                    (folder.empty() ? std::string() : " The race's files are in " + folder)};
        }
    } else if (now == intent->race) {
        const std::size_t reached = reachedIn(ledger_.betsOfRace(now));
        made = reached > 0 || intent->minusBets.empty();
        if (reached > 0 && reached < intent->minusBets.size()) {
            ledger_.load();
            ledger_.appendMinusBets(
                {intent->minusBets.begin() + static_cast<std::ptrdiff_t>(reached), intent->minusBets.end()});
        }
        if (made && intent->kind == RefundIntent::Kind::Scratch) card_.finishScratch(intent->post);
        if (made && intent->kind == RefundIntent::Kind::DeleteBettor) roster_.finishBettorDelete(intent->name);
    }
    const std::string what = refundTitle(*intent);
    std::string What = what;
    What[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(What[0])));
    if (!made) {
        notes.drop(DeskNotes::Note::Refund);
        return {What + " was cut off before it began (the program stopped, or a file could not be written): "
                       "nothing was refunded, and the bets stand as they were. Do it again if it is still wanted."};
    }
    listToSend_ = intent->document;
    if (listToSend_.empty()) {
        refundListSent();
        return {"The program stopped during " + what + ". It has been finished now: every refund of it is on file."};
    }
    return {"The program stopped during " + what + ", before its refund list was printed. It has been finished now" +
            (total != 0 ? " (" + folder_.currency(total) + " handed back)" : std::string()) +
            ", and its refund list is printed now (a second copy, if the first came out before the program "
            "stopped)."};
}

void RaceRecovery::refundListSent(bool refundWhole)
{
    listToSend_.clear();
    if (refundWhole) {
        ledger_.endRefund();
        return;
    }
    if (std::optional<RefundIntent> intent = DeskNotes(folder_).refund()) {
        intent->document.clear();
        ledger_.beginRefund(*intent);
    }
}

std::vector<std::string> RaceRecovery::takeNotices()
{
    std::vector<std::string> notices;
    notices.swap(folder_.notices);
    return notices;
}

std::optional<LostBets> RaceRecovery::lostBets() const
{
    return ledger_.lostBets();
}

void RaceRecovery::recoverLostBets(bool restoreFromBackup)
{
    ledger_.recoverLostBets(restoreFromBackup);
    if (!restoreFromBackup) during(FileOp::BetsOpen, [&] { store_.endTurnLeft(); });
}

} // namespace stridemark
