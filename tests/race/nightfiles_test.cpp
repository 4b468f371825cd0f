// The files that say which race is which: Night, Results, Payments and
// Transition, as written now and as written before races carried stamps,
// whole, damaged and cut off.

#include "stores/files/transitionfile.h"
#include "../core/tempfolder.h"

#include "night/raceidentity.h"
#include "stores/files/settlementfiles.h"
#include "desk/transition.h"

#include "core/fileerror.h"
#include "stores/files/nightfile.h"

#include <gtest/gtest.h>

using namespace stridemark;

namespace {

TEST(NightFiles, TheRaceInProgressReadsAsWrittenAndAsBeforeStamps)
{
    TempFolder folder;
    const std::string path = folder.path() + "Night";
    // An absent file reads as nothing, while a file that is there but damaged throws, so a caller
    // can tell the two apart.
    EXPECT_FALSE(readNightFile(path));
    const RaceInProgress written{{4, "20261215-210000.1-ab"}, Phase::Closed};
    folder.write("Night", formatRecord(nightFields(written)));
    const std::optional<RaceInProgress> read = readNightFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->race, written.race);
    EXPECT_EQ(read->phase, Phase::Closed);
    folder.write("Night", "3\r\n"); // before races had stamps and phases
    ASSERT_TRUE(readNightFile(path));
    // A bare number gives a race with an empty stamp, and with no phase to read the race counts as
    // open for betting.
    EXPECT_EQ(readNightFile(path)->race, (RaceIdentity{3, ""}));
    EXPECT_EQ(readNightFile(path)->phase, Phase::Betting);
    // Race number 0, an unknown phase word and text where the number belongs are each damage; none
    // of them falls back to a default.
    for (const char* damaged : {"0\r\n", "2,\"x\",\"RUNNING\"\r\n", "abc\r\n"}) {
        folder.write("Night", damaged);
        EXPECT_THROW(readNightFile(path), FileError) << damaged;
    }
}

TEST(NightFiles, AResultIsWholeOrDamagedAndSaysWhoseItIs)
{
    TempFolder folder;
    const std::string path = folder.path() + "Results";
    // Six fields begin with the race's number and stamp; four are the older form, whose race reads
    // as {0, ""}. Four fields alone do not make a result: 2,"s",3,4 has text where a post number
    // belongs, so it is damaged. So is a file with two records, even identical ones.
    const struct {
        const char* text;
        bool whole;
        RaceIdentity race;
    } cases[] = {
        {"2,\"s\",3,4,5,\"10\"\r\n", true, {2, "s"}},
        {"3,4,5,\"10\"\r\n", true, {0, ""}}, // before stamps
        {"2,\"s\",3,4,5,\"10\"", false, {}}, // cut off before its line end
        {"2,\"s\",3,4\r\n", false, {}},
        {"2,\"s\",3,4,5,\"10\"\r\n2,\"s\",3,4,5,\"10\"\r\n", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        folder.write("Results", c.text);
        const ResultsRead read = readResultsFile(path);
        EXPECT_EQ(bool(read.result), c.whole) << c.text;
        // Damage comes back as a flag, with no exception as for Night, and exactly one of result
        // and damaged is set, even for an empty file.
        EXPECT_EQ(read.damaged, !c.whole) << c.text;
        if (read.result) {
            EXPECT_EQ(read.result->race, c.race) << c.text;
            EXPECT_EQ(read.result->input.winPost, 3);
            EXPECT_EQ(read.result->input.housePercent, "10");
        }
    }
    const PayoffInput input{7, 8, 9, "12.5"};
    folder.write("Results", formatRecord(resultsFields({5, "t"}, input)));
    ASSERT_TRUE(readResultsFile(path).result);
    EXPECT_EQ(readResultsFile(path).result->input.housePercent, "12.5");
}

TEST(NightFiles, PaymentsStopAtTheFirstDamagedRecordAndIgnoreOneCutOff)
{
    TempFolder folder;
    const std::string path = folder.path() + "Payments";
    Payment paid;
    paid.race = {2, "s"};
    paid.bettor = 3;
    paid.name = "BROWN-ANN";
    paid.amount = 7.25;
    paid.when = "2026-12-15 21:00";
    const std::string record = paymentRecord(paid);
    const std::string legacy = "4,\"SMITH-JOHN\",5,\"2026-12-15 20:00\"\r\n";
    const struct {
        std::string text;
        std::size_t payments;
        // Counts records from 1, with 0 for no damage. In the last row record 1 reads, record 2
        // stops the reading and the good record 3 is not returned: one payment, damagedRecord 2.
        int damagedRecord;
    } cases[] = {
        {record + legacy, 2, 0},
        {record + record.substr(0, 10), 1, 0}, // the last one cut off: never shown as paid
        {"x,\r\n" + record, 0, 1},
        {record + "5,\"s\",0,\"NOBODY\",1,\"t\"\r\n" + record, 1, 2}, // bettor 0
    };
    for (const auto& c : cases) {
        folder.write("Payments", c.text);
        const PaymentsRead read = readPaymentsFile(path);
        EXPECT_EQ(read.payments.size(), c.payments) << c.text;
        EXPECT_EQ(read.damagedRecord, c.damagedRecord) << c.text;
    }
    folder.write("Payments", record);
    const PaymentsRead read = readPaymentsFile(path);
    ASSERT_EQ(read.payments.size(), 1u);
    EXPECT_EQ(read.payments[0].race, paid.race);
    EXPECT_EQ(read.payments[0].name, "BROWN-ANN");
    EXPECT_DOUBLE_EQ(read.payments[0].amount, 7.25);
    EXPECT_TRUE(belongsTo(read.payments[0].race, {2, "s"}));
    // Both are race 2, but the number alone does not decide: another stamp makes it another race.
    EXPECT_FALSE(belongsTo(read.payments[0].race, {2, "other"}));
    // The numbers 0 and 7 differ and still match, because neither side has a stamp.
    EXPECT_TRUE(belongsTo({0, ""}, {7, ""}));   // unstamped files: an unstamped race's
    EXPECT_FALSE(belongsTo({0, ""}, {7, "s"})); // never a stamped race's
}

TEST(NightFiles, ATransitionCutOffWhileWrittenNeverBegan)
{
    TempFolder folder;
    const std::string path = folder.path() + "Transition";
    Transition t = Transition::between(Transition::Kind::Initialize, {2, "a"}, {1, "b"});
    t.clearBets = t.clearNight = true;
    t.kept = "Kept 2026-12-15 21.00.00";
    const std::string record = transitionRecord(t);
    folder.write("Transition", record);
    const std::optional<Transition> read = readTransitionFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, Transition::Kind::Initialize);
    EXPECT_EQ(read->from, t.from);
    EXPECT_EQ(read->to, t.to);
    // Two flags are set and two are not, so a record that wrote or read them in the wrong places
    // would show here.
    EXPECT_TRUE(read->clearBets && read->clearNight && !read->clearHorses && !read->clearBettors);
    EXPECT_EQ(read->kept, t.kept);
    // Losing just the last byte makes the record incomplete, and it then reads as no transition
    // instead of throwing.
    folder.write("Transition", record.substr(0, record.size() - 1));
    EXPECT_FALSE(readTransitionFile(path));
    // An empty file is no transition either, whereas an empty Results file counts as damaged.
    folder.write("Transition", "");
    EXPECT_FALSE(readTransitionFile(path));
}

} // namespace
