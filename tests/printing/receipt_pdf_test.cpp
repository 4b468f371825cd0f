// A receipt as the program prints it (here to a PDF file, as when no printer
// is set up), rasterised as a scanner sees paper, and its barcode read by a
// real decoder (zbar's zbarimg): the text the decoder returns is scanned at
// the pay desk and pays the winner.

#include "../race/nightfixture.h"

#include "platform/qtlineprinter.h"

#include <QString>

#include <cstdio>
#include <filesystem>

namespace stridemark {
namespace {

// What a command printed, or nothing when it could not run.
std::optional<std::string> output(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    if (pclose(pipe) != 0) return std::nullopt;
    return text;
}

bool installed(const char* tool)
{
    return output(std::string("command -v ") + tool + " >/dev/null 2>&1 && echo yes").value_or("") == "yes\n";
}

using ReceiptOnPaper = racetest::Night;

TEST_F(ReceiptOnPaper, ABarcodePrintedToPdfReadsBackAndPaysItsWinner)
{
    if (!installed("pdftoppm") || !installed("zbarimg")) GTEST_SKIP() << "pdftoppm or zbarimg is not installed";
    race->openForBetting();
    race->desk().startTurn("SMITH-JOHN");
    ASSERT_EQ(race->desk().placeBet(3, Win, 10).outcome, PlacedBet::Outcome::Placed);
    const Document receipt = race->desk().payTurn().receipt;
    turn("JONES-MARY", {{4, Win, 10}});
    race->openForBetting();
    race->settlement().settle({3, 4, 5, "10"});

    const std::string pdf = QtLinePrinter::saveAsPdf(folder->path(), receipt).toStdString();
    ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
    const std::string page = folder->path() + "page";
    ASSERT_TRUE(output("pdftoppm -r 200 -gray -png -f 1 -l 1 '" + pdf + "' '" + page + "' 2>/dev/null"))
        << "pdftoppm failed";
    std::string png;
    for (const auto& entry : std::filesystem::directory_iterator(folder->path()))
        if (entry.path().filename().string().starts_with("page") && entry.path().extension() == ".png")
            png = entry.path().string();
    ASSERT_NE(png, "");
    const std::optional<std::string> decoded = output("zbarimg -q --raw '" + png + "' 2>/dev/null");
    ASSERT_TRUE(decoded) << "no barcode found on the page";
    // The scanner types the code and Enter: the decoder's line, as it came.
    const ScannedReceipt scanned = race->receipts().scan(*decoded);
    ASSERT_EQ(scanned.outcome, ScannedReceipt::Outcome::Due) << "decoded \"" << *decoded << "\": " << scanned.text;
    EXPECT_EQ(scanned.receipt.name, "SMITH-JOHN");
    EXPECT_EQ("SERIAL " + inFours(scanned.digits), receipt.back());
    const WinnerPaid paid = race->receipts().pay(scanned);
    ASSERT_TRUE(paid.payment) << paid.refusal;
    EXPECT_EQ(race->receipts().scan(*decoded).outcome, ScannedReceipt::Outcome::Paid);
}

} // namespace
} // namespace stridemark
