#include "racerecovery.h"

#include "bettingdesk.h"
#include "race/night/nightrecord.h"
#include "settlement.h"

namespace stridemark {

std::vector<std::string> RaceRecovery::recover()
{
    std::vector<std::string> told;
    if (folder_.shared) {
        // A folder of another night is moved aside before anything of the
        // server's night is brought into it; then the card, the roster and
        // the night's record as the other desks left them.
        night_.keepFolderOfAnotherNight(told);
        try {
            folder_.shared->bringIn(folder_.state.dataDir);
        } catch (const FileError&) {
            // The server away: told by the first action that needs it.
        }
    }
    for (std::string& t : night_.recoverNight()) told.push_back(std::move(t));
    settlement_.catchUpSettlementBackups();
    try {
        ledger_.openBackupChannel();
    } catch (const FileError&) {
        // Reported by the first bet that cannot be written.
    }
    desk_.lastReceiptNumber(); // a damaged count is told now, not at a payment
    return told;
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
    if (!restoreFromBackup) during(FileOp::BetsOpen, [&] { desk_.endTurnFile(); });
}

} // namespace stridemark
