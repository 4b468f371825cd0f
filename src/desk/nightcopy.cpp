// A night carried whole from one store into another: an export of a shared
// night into a data folder, a night kept on files moved onto a server.

#include "nightcopy.h"

namespace stridemark {

void copyLists(ListKeeper& from, ListKeeper& to)
{
    const FileRead<HorseRow> card = from.readCard(FileOp::HorsesRead);
    if (card.failure && !card.missing) throw *card.failure;
    const FileRead<BettorRow> roster = from.readRoster(FileOp::BettorsRead, false);
    if (roster.failure && !roster.missing) throw *roster.failure;
    const std::vector<ScratchLine> scratches = from.readScratches();
    to.changeLists([&](const ListsMoved&) {
        if (!card.missing) to.keepCard(card.records, ListKeeper::CardForm::AsIs);
        if (!roster.missing) {
            to.keepRoster(roster.records, ListKeeper::Copy::Main);
            to.keepRoster(roster.records, ListKeeper::Copy::Backup);
        }
        for (const ScratchLine& line : scratches) to.keepScratch(line);
    });
}

void copyRecord(const NightStore& from, NightStore& to)
{
    for (const RecordedEntry& race : from.keptRecord())
        if (const std::optional<RaceValues> values = from.valuesOfRecordedRace(race))
            to.keepMovedRace({race.race, race.banner, race.calledOff, {}}, *values);
}

void NightStore::keepMovedRaceInProgress(const RaceInProgress& race, const RaceValues& values)
{
    // The race as it was, taking bets while its bets go in, then its phase.
    const std::optional<RaceInProgress> there = readRaceInProgress();
    const RaceInProgress betting{race.race, Phase::Betting};
    writeRaceInProgress(betting, there);
    // In runs of records alike: a bet taken back in its turn stays neither
    // bet nor refunded.
    const auto takenBack = [&](std::size_t i) { return i < values.takenBack.size() && values.takenBack[i]; };
    for (std::size_t first = 0; first < values.bets.size();) {
        std::size_t end = first + 1;
        while (end < values.bets.size() && takenBack(end) == takenBack(first)) ++end;
        appendBets(race.race,
                   std::vector<BetRecord>(values.bets.begin() + static_cast<std::ptrdiff_t>(first),
                                          values.bets.begin() + static_cast<std::ptrdiff_t>(end)),
                   nullptr, takenBack(first));
        first = end;
    }
    if (values.result) {
        keepResult(race.race, values.result->input);
        writeRaceInProgress({race.race, Phase::Official}, betting);
        for (Payment p : values.payments) {
            p.race = race.race;
            appendPayment(p, values.result->input);
        }
    }
    const RaceInProgress kept{race.race, values.result ? Phase::Official : Phase::Betting};
    if (race.phase != kept.phase) writeRaceInProgress(race, kept);
}

bool NightStore::holdsAnyOf(const NightToKeep& what)
{
    // The store's own reads; the receipts stay with a night kept elsewhere.
    return (what.card && !readCard(FileOp::CardRead).records.empty()) ||
           (what.roster && !readRoster(FileOp::RosterRead, false).records.empty()) ||
           (what.money && (!readBets().records.empty() || holdsSettlement()));
}

void NightStore::keepAsFiles(const std::string& folder)
{
    // The card, the roster and the scratches, as the files keep them.
    copyLists(*this, nightInFolder(folder)->store());
}

bool nightBegun(const NightStore& store)
{
    // A desk that connects begins race 1 at once: the night has begun once
    // it holds a bet, a result, a payment or a recorded race, or has gone
    // past race 1.
    const std::optional<RaceInProgress> race = store.readRaceInProgress();
    return (race && race->race.number > 1) || !store.readBets().records.empty() || store.holdsSettlement() ||
           !store.keptRecord().empty();
}

std::string copyNight(NightStore& from, NightStore& to)
{
    if (nightBegun(to)) return "it holds a night already";
    // The race in progress with its money: bets with their take-backs, its
    // result and its payments (what belongs to another race is left out).
    std::optional<RaceInProgress> race = from.readRaceInProgress();
    // A folder from before the race in progress was kept has its money all the same.
    if (!race && (!from.readBets().records.empty() || from.holdsSettlement())) race.emplace();
    if (race) {
        std::optional<RaceValues> values = from.valuesOfRace(race->race);
        if (!values) values.emplace();
        if (!values->betsProblem.empty()) return values->betsProblem;
        if (values->result && !belongsTo(values->result->race, race->race)) {
            values->result.reset();
            values->payments.clear();
        }
        std::erase_if(values->payments, [&](const Payment& p) { return !belongsTo(p.race, race->race); });
        // A race begun before races carried stamps is given one.
        if (race->race.stamp.empty()) race->race.stamp = newRaceStamp();
        to.keepMovedRaceInProgress(*race, *values);
    }
    // The card, the roster and the scratches, and each race of the record
    // kept whole, late winners' payments included: one change of the lists.
    to.changeLists([&](const ListsMoved&) {
        copyLists(from, to);
        copyRecord(from, to);
    });
    // The receipts with the night's number their serials carry, and the
    // count they were numbered by: a receipt printed before the move is
    // paid by its scan after it, and no number is given twice.
    const ReceiptBookRead book = from.readReceipts();
    if (book.night) to.continueReceiptNight(*book.night);
    for (const KeptReceipt& r : book.receipts) to.keepReceipt(r);
    if (const std::optional<int> last = from.lastReceiptNumber()) to.continueReceiptsFrom(*last);
    return {};
}

} // namespace stridemark
