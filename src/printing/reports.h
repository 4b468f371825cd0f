#pragma once

#include "printzones.h"

#include <array>
#include <string>
#include <vector>

namespace stridemark {

// The receipt of a betting turn: every line of the bet list and the total.
// What heads a receipt: the event, the receipt's number and when it was made.
struct ReceiptHead {
    std::string banner;
    int number = 0;
    std::string when;
    int race = 0; // the race the bets are on
    // The receipt's serial (sixteen digits), printed at the foot in digits
    // and as a barcode; none on a receipt made without one.
    std::string serial;
};

std::vector<std::string> receiptLines(const ReceiptHead& head, double collected, const std::string& bettorName,
                                      const std::vector<std::string>& betList, double total);

struct WinnerLine {
    std::string name;
    float payoff = 0;
};

// The winners report: the three finishers with their rates per 1.00, every
// winning bettor with the money owed, the money bet and the money paid.
struct WinnersReport {
    std::string banner; // the event, as on every receipt
    std::string when;   // when the report was made
    int race = 0;
    std::array<std::string, 3> finishers; // the finisher boxes as they stand
    std::array<float, 6> rates{};
    std::vector<WinnerLine> winners;
    std::string totalBet;  // the text of the BET box
    std::string totalPaid; // the paid total in the regional currency format
};
std::vector<std::string> winnersReportLines(const WinnersReport& report);

// One line of the bet list: horse number (3), "-", name (14), " $", the
// amount as "#00.00", " TO " and the position. Longer texts are kept whole.
std::string betListLine(const std::string& horseNumber, const std::string& name, double amount,
                        const std::string& position);

// The position word of a code: WIN, PLACE or SHOW; BOARD for the three at once.
std::string positionWord(int code);

} // namespace stridemark
