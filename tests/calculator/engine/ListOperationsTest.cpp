#include "ListFixture.h"

#include "BitOperations.h"

#include <QStringList>
#include <limits>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

struct OperationCase {
    const char* keys;          // pressed after list mode is switched on
    std::vector<double> list;
    const char* tape;          // what the keys add to the tape
    QStringList items;         // the list's texts afterwards
};

void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.keys; }

class ListOperation : public KeypadListFixture, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(ListOperation, ChangesEveryItemAndWritesTheResults)
{
    const OperationCase& c = GetParam();
    fill(c.list);
    // Scrambled references show that no operation renumbers.
    numbers->sortByColumn(ListManager::ValColumn);
    std::vector<int> references;
    for (const OrderedNumber& n : numbers->records())
        references.push_back(n.refNumber());
    press("list");
    takeTape();

    press(QString::fromUtf8(c.keys));
    EXPECT_EQ(takeTape(), QString::fromUtf8(c.tape));
    EXPECT_EQ(texts(), c.items);
    std::vector<int> after;
    for (const OrderedNumber& n : numbers->records())
        after.push_back(n.refNumber());
    EXPECT_EQ(after, references);
}

INSTANTIATE_TEST_SUITE_P(Keypad, ListOperation, ::testing::Values(
    // Value operations: the list's line, then the keypad's own operation text and result.
    OperationCase{"5 + 4 =", {2.5, 1}, "List +4 = {5, 6.5}\r + 4 = 9\r", {"5", "6.5"}},
    OperationCase{"5 - 2 =", {1, 2.5}, "List - 2 = {-1, 0.5}\r - 2 = 3\r", {"-1", "0.5"}},
    OperationCase{"5 x 2 =", {1, 2.5}, "List x2 = {2, 5}\r x 2 = 10\r", {"2", "5"}},
    OperationCase{"5 / 0 =", {-1, 0, 1}, "List ÷ 0 = {-inf, nan, inf}\r ÷ 0 = inf\r", {"-inf", "nan", "inf"}},
    // Textbook combinations and permutations of the item taken the value at a time.
    OperationCase{"5 Cm 2 =", {4, 5}, "List Cm 2 = {6, 10}\rCombination 2 = 10\r", {"6", "10"}},
    OperationCase{"5 Pr 2 =", {4, 5}, "List Pr2 = {12, 20}\r Permutation 2 = 20\r", {"12", "20"}},
    OperationCase{"5 Cm 0 =", {0, 3}, "List Cm 0 = {1, 1}\rCombination 0 = 1\r", {"1", "1"}},
    // Items smaller than the value taken have no arrangement.
    OperationCase{"3 Cm 5 =", {4, 5, 6}, "List Cm 5 = {0, 1, 6}\rCombination 5 = 0\r", {"0", "1", "6"}},
    OperationCase{"3 Pr 5 =", {4, 5, 6}, "List Pr5 = {0, 120, 720}\r Permutation 5 = 0\r", {"0", "120", "720"}},
    OperationCase{"1 ^ 3 =", {2, 3}, "List ^ 3 = {8, 27}\r ^ 3 = 1\r", {"8", "27"}},
    OperationCase{"2 7 rt 3 =", {-8, 8, 27}, "3√ 27\r3 Root of list = {nan, 2, 3}\r = 3\r", {"nan", "2", "3"}},
    OperationCase{"1 0 0 Log 1 0 =", {100, 1000}, "Log base-10 of list = {2, 3}\rLogarithm Base-10 = 2\r",
                  {"2", "3"}},
    // One-operand operations.
    OperationCase{"abs", {-2.7, 3.9}, "\rAbsolute Value of List = {2.7, 3.9}\r", {"2.7", "3.9"}},
    OperationCase{"fact", {0, 3, 5}, "\rFactorial of List = {1, 6, 120}\r", {"1", "6", "120"}},
    OperationCase{"ln", {1, 0}, "\rNatural Logarithm of List = {-inf, 0}\r", {"-inf", "0"}},
    OperationCase{"log", {1000, -1}, "\rBase-10 Logarithm of List = {nan, 3}\r", {"nan", "3"}},
    OperationCase{"sqr", {-2, 3}, "\rList Squared = {4, 9}\r", {"4", "9"}},
    OperationCase{"sqrt", {-4, 9}, "\rSquare Root of List = {nan, 3}\r", {"nan", "3"}},
    OperationCase{"round", {-2.5, 2.5, 0.4}, "\rList Rounded = {-3, 0, 3}\r", {"-3", "0", "3"}},
    // Trigonometric operations take radians even while the keypad is in degrees.
    OperationCase{"deg sin", {90}, "\rSin List = {0.893997}\r", {"0.893997"}},
    OperationCase{"inv cot", {2}, "\rCot List = {0.463648}\r", {"0.463648"}},
    OperationCase{"hyp csc", {1}, "\rCsc List = {0.850918}\r", {"0.850918"}},
    OperationCase{"inv hyp sec", {0.5}, "\rSec List = {1.31696}\r", {"1.31696"}},
    OperationCase{"hyp tan", {1}, "\rTan List = {0.761594}\r", {"0.761594"}},
    OperationCase{"cos", {0}, "\rCos List = {1}\r", {"1"}},
    // An empty list still gets its line.
    OperationCase{"5 + 2 =", {}, "List +2 = {}\r + 2 = 7\r", {}},
    OperationCase{"sqr", {}, "\rList Squared = {}\r", {}}));

TEST_F(KeypadListFixture, ExactTrigonometricValues)
{
    fill({90, 2});
    press("list deg sin");
    EXPECT_DOUBLE_EQ(numbers->item(0), 0.8939966636);
    EXPECT_DOUBLE_EQ(numbers->item(1), sinOp(2));
    press("inv");
    numbers->set(0, 2);
    press("cot");
    EXPECT_DOUBLE_EQ(numbers->item(0), atanOp(0.5));
}

TEST_F(KeypadListFixture, BinaryModeBitOperationsAndShifts)
{
    fill({5, 6});
    press("bin list");
    EXPECT_EQ(texts(), QStringList({"101", "110"}));
    takeTape();

    press("1 1 A 1 1 0 ="); // A is "and" in binary mode
    EXPECT_EQ(numbers->item(0), bandOp(5, 6));
    EXPECT_EQ(numbers->item(1), bandOp(6, 6));
    // Three binary digits were typed, so the keypad's result is padded to three.
    EXPECT_EQ(takeTape(), "List & 110 = {100, 110}\r & 110 = 010\r");

    press("E"); // rotate each item's binary text left by one place
    EXPECT_EQ(takeTape(), "\rList « = {001, 101}\r");
    EXPECT_EQ(numbers->item(0), 1);
    EXPECT_EQ(numbers->item(1), 5);
}

// Every element-wise operation keeps each item's reference and moves it into the current mode.
TEST_F(KeypadListFixture, OperationsRedrawItemsInTheCurrentMode)
{
    fill({10});
    press("hex list");
    EXPECT_EQ(texts(), QStringList({"A"}));
    press("1 + 1 =");
    EXPECT_EQ(texts(), QStringList({"B"}));
    EXPECT_EQ(numbers->records().front().refNumber(), 1);
}

TEST_F(KeypadListFixture, RandomKeyFillsTheList)
{
    fill({7, 7, 7, 7});
    press("list rnd 2 =");
    ASSERT_EQ(numbers->count(), 6);
    for (int i = 4; i < 6; ++i) {
        EXPECT_GE(numbers->item(i), 0.0);
        EXPECT_LE(numbers->item(i), 1.0);
        // New items are numbered from 1 whatever the list held.
        EXPECT_EQ(numbers->records()[std::size_t(i)].refNumber(), i - 3);
    }
    EXPECT_EQ(takeTape(), "\rHow many random numbers?\r\rGenerated 2 random numbers.\r0\r");
}

TEST_F(KeypadListFixture, RandomFillCounts)
{
    numbers->randoms(2.5);
    EXPECT_EQ(numbers->count(), 3);
    numbers->randoms(0);
    numbers->randoms(-4);
    numbers->randoms(nan);
    EXPECT_EQ(numbers->count(), 3);
    EXPECT_EQ(takeTape(), "");
}

TEST_F(KeypadListFixture, RandomFillPastTheLimitIsRefused)
{
    numbers->randoms(double(ListManager::kMaxItems) + 1);
    numbers->randoms(std::numeric_limits<double>::infinity());
    EXPECT_EQ(numbers->count(), 0);
    EXPECT_EQ(takeTape(),
              "\rRandom fill of 1000001 numbers refused: the list holds at most 1000000 items.\r"
              "\rRandom fill of inf numbers refused: the list holds at most 1000000 items.\r");

    // The limit is on the list's length, so repeated fills cannot exhaust memory either.
    numbers->randoms(double(ListManager::kMaxItems) - 1);
    EXPECT_EQ(numbers->count(), ListManager::kMaxItems - 1);
    numbers->randoms(2);
    EXPECT_EQ(numbers->count(), ListManager::kMaxItems - 1);
    numbers->randoms(1);
    EXPECT_EQ(numbers->count(), ListManager::kMaxItems);
}

} // namespace
