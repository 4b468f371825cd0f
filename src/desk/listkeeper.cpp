/*
 * Carries a night from one store to another: card, roster and scratches within a single change of
 * the target, recorded races one at a time.
 */
#include "listkeeper.h"

#include "nightstore.h"

namespace stridemark {

void copyLists(ListKeeper& from, ListKeeper& to)
{
    // A missing card or roster does not stop the copy: its failure is passed over, and the
    // target's own list is then not written.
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
    // A race whose values the source cannot give is skipped silently; the source's folder is not
    // passed on.
    for (const RecordedEntry& race : from.keptRecord())
        if (const std::optional<RaceValues> values = from.valuesOfRecordedRace(race))
            to.keepMovedRace({race.race, race.banner, race.calledOff, {}}, *values);
}

} // namespace stridemark
