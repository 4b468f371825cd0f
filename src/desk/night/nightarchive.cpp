// The night's record: each race kept in a folder of its own once the next
// race begins, with its late winners' payments, and the books worked out
// from it.

#include "desk/night/nightrecord.h"

#include "desk/bettingdesk.h"
#include "desk/racecard.h"
#include "desk/raceroster.h"
#include "desk/readers.h"
#include "desk/settlement.h"

#include "core/money.h"
#include "printing/printzones.h"
#include "printing/refundlist.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace stridemark {


std::vector<RecordedRace> NightRecord::recordedRaces() const
{
    std::vector<RecordedRace> races;
    for (const RecordedEntry& e : store_.keptRecord())
        races.push_back({e.race, e.banner, e.calledOff, e.folder, &store_});
    return races;
}

std::string NightRecord::recordFolderOf(const RaceIdentity& race) const
{
    for (const RecordedRace& r : recordedRaces())
        if (r.race == race) return r.folder;
    return {};
}

bool NightRecord::inRecord(const RaceIdentity& race) const
{
    const std::vector<RecordedRace> races = recordedRaces();
    return std::any_of(races.begin(), races.end(), [&](const RecordedRace& r) { return r.race == race; });
}

std::vector<BetRecord> NightRecord::recordedBets(const RaceIdentity& race) const
{
    if (!inRecord(race)) return {};
    const std::optional<RaceValues> values = store_.valuesOfRace(race);
    return values ? values->bets : std::vector<BetRecord>{};
}

RaceBook NightRecord::currentBook() const
{
    const RaceInProgress now = gate_.inProgress();
    // The race as the store hands it over: on a shared night nothing in this
    // desk's folder, edited or torn, changes a figure.
    return bookOf(store_, now.race, false, now.phase == Phase::Official);
}

double NightRecord::raisedBefore() const
{
    long long raised = 0;
    for (const RecordedRace& r : recordedRaces()) raised += r.book().raised;
    return fromCents(raised);
}

void NightRecord::recordRace(const RaceIdentity& race, bool calledOff)
{
    // Part of the transition under way: on a shared night its one
    // transaction, where the race's row takes the state (its card, roster
    // and money are rows already); on the files the race's folder.
    store_.recordRace({race, folder_.state.bannerText, calledOff, {}});
}

} // namespace stridemark
