/*
 * Checks the numbers that the list statistics return together with the tape line each one writes.
 * A table of cases runs the read-only statistics through member function pointers on the fixture's
 * list, while normalising, which rewrites the items, has tests of its own. Long lists and lists
 * full of NaN then test the line building and the sorting. The last tests reach the same
 * statistics through the keypad engine and look at the display and recorder as well. Tests call
 * takeTape() before the step under test, so that earlier output stays out of the comparison.
 */
#include "ListFixture.h"

#include <QStringList>
#include <limits>

namespace {

// Serves both as a list item and as an expected result. NaN is unequal to itself, so the checks
// below go through std::isnan instead of ==.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Pairs a statistic with a name for test output. The member pointer lets a single test body run
// any statistic that takes no argument and returns double.
struct Statistic {
    const char* name;
    double (NumberList::*get)();
};
const Statistic mean{"mean", &NumberList::getAvg};
const Statistic median{"median", &NumberList::getMedian};
const Statistic mode{"mode", &NumberList::getListMode};
const Statistic variance{"variance", &NumberList::getVar};
const Statistic deviation{"deviation", &NumberList::getDev};
const Statistic length{"length", &NumberList::getN};
const Statistic product{"product", &NumberList::getProd};
const Statistic sum{"sum", &NumberList::getSum};

struct StatCase {
    Statistic statistic;
    std::vector<double> list;
    const char* tape;
    double result;
    // Tag 2 gives hexadecimal text, where 10 and 5 are written as A and 5 and their sum as F.
    // Cases that leave out the last two fields run in plain decimal.
    int modeTag = 1;
    bool sci = false;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a parameter; without
// it the struct would be dumped as raw bytes.
void PrintTo(const StatCase& c, std::ostream* os)
{
    *os << c.statistic.name << " of " << c.list.size() << " items";
}

class ListStatistic : public ListFixture, public ::testing::WithParamInterface<StatCase> {};

// The mode is set before the list is filled and the tape is emptied after it, so the tape
// comparison sees just the statistic's own line.
TEST_P(ListStatistic, AnswersAndWritesItsLine)
{
    const StatCase& c = GetParam();
    setMode(c.modeTag, c.sci);
    fill(c.list);
    takeTape();

    // Here list is the fixture's object under test, while c.list holds the input values.
    const double result = (list.*c.statistic.get)();
    // A NaN expectation needs its own branch, since EXPECT_NEAR fails on NaN. Otherwise the
    // tolerance is relative above 1 and absolute below: 24 allows an error of 2.4e-11, 2/3 allows
    // 1e-12.
    if (std::isnan(c.result))
        EXPECT_TRUE(std::isnan(result)) << result;
    else
        EXPECT_NEAR(result, c.result, 1e-12 * std::max(1.0, std::fabs(c.result)));
    EXPECT_EQ(takeTape(), QString::fromUtf8(c.tape));
    // No statistic but normalising changes the list or its order.
    EXPECT_EQ(values().size(), c.list.size());
    // Items are compared one by one because comparing whole vectors would reject {nan, 2, 1} even
    // when it is unchanged.
    for (std::size_t i = 0; i < c.list.size(); ++i)
        EXPECT_TRUE(values()[i] == c.list[i] || (std::isnan(values()[i]) && std::isnan(c.list[i])));
}

// For {2, 4, 4, 4, 5, 5, 7, 9} the mean is 5 and the squared differences add up to 32: the
// variance is 32/8 = 4, the deviation sqrt(32/7) = 2.13809. The median takes index n/2 of the
// sorted values, so {5, 1, 4, 2} gives 1, 2, 4, 5 and index 2, which is 4. NaN sorts last. The
// final case expects "NaN" instead of "nan" because the hexadecimal writer spells it that way.
INSTANTIATE_TEST_SUITE_P(Lists, ListStatistic, ::testing::Values(
    StatCase{mean, {1, 2, 6}, "\rAverage of {1, 2, 6} = 3\r", 3},
    StatCase{mean, {1, 2, 6}, "\rAverage of {1.000000e+00, 2.000000e+00, 6.000000e+00} = 3.000000e+00\r", 3, 1, true},
    StatCase{sum, {10, 5}, "\rSum of {A, 5} = F\r", 15, 2},
    StatCase{product, {2, 3, 4}, "\rProduct of {2, 3, 4} = 24\r", 24},
    StatCase{sum, {2, 3, 4.5}, "\rSum of {2, 3, 4.5} = 9.5\r", 9.5},
    StatCase{length, {3, -4}, "\rLength of Vector {3, -4} = 5\r", 5},
    // The upper middle value of an even count; the tape shows the list in its own order.
    StatCase{median, {5, 1, 4, 2}, "\rMedian of {5, 1, 4, 2} = 4\r", 4},
    StatCase{median, {1, 2, 3, 4}, "\rMedian of {1, 2, 3, 4} = 3\r", 3},
    StatCase{median, {9, 1, 5}, "\rMedian of {9, 1, 5} = 5\r", 5},
    StatCase{median, {nan, 2, 1}, "\rMedian of {nan, 2, 1} = 2\r", 2},
    // The smallest of the most frequent values; the second braces hold every mode.
    StatCase{mode, {3, 1, 3, 1, 2}, "\rMode of {3, 1, 3, 1, 2} = {1, 3}\r", 1},
    StatCase{mode, {1, 2, 2, 3, 3}, "\rMode of {1, 2, 2, 3, 3} = {2, 3}\r", 2},
    StatCase{mode, {9, 8, 7}, "\rMode of {9, 8, 7} = {7, 8, 9}\r", 7},
    StatCase{mode, {4, 4, 4, 1}, "\rMode of {4, 4, 4, 1} = {4}\r", 4},
    StatCase{mode, {nan, nan, 1}, "\rMode of {nan, nan, 1} = {1, nan, nan}\r", 1},
    // Population variance beside the sample deviation.
    StatCase{variance, {2, 4, 4, 4, 5, 5, 7, 9}, "\rVarience of {2, 4, 4, 4, 5, 5, 7, 9} = 4\r", 4},
    StatCase{deviation, {2, 4, 4, 4, 5, 5, 7, 9}, "\rStandard Deviation of {2, 4, 4, 4, 5, 5, 7, 9} = 2.13809\r",
             std::sqrt(32.0 / 7)},
    StatCase{variance, {1, 2, 3}, "\rVarience of {1, 2, 3} = 0.666667\r", 2.0 / 3},
    StatCase{deviation, {1, 2, 3}, "\rStandard Deviation of {1, 2, 3} = 1\r", 1},
    // One item.
    StatCase{variance, {-3}, "\rVarience of {-3} = 0\r", 0},
    StatCase{deviation, {-3}, "\rStandard Deviation of {-3} = 0\r", 0},
    StatCase{length, {-3}, "\rLength of Vector {-3} = 3\r", 3},
    StatCase{median, {-3}, "\rMedian of {-3} = -3\r", -3},
    StatCase{mode, {-3}, "\rMode of {-3} = {-3}\r", -3},
    // The empty list reads no item.
    StatCase{mean, {}, "\rAverage of {} = nan\r", nan},
    StatCase{median, {}, "\rMedian of {} = nan\r", nan},
    StatCase{mode, {}, "\rMode of {} = {}\r", nan},
    StatCase{variance, {}, "\rVarience of {} = 0\r", 0},
    StatCase{deviation, {}, "\rStandard Deviation of {} = 0\r", 0},
    StatCase{length, {}, "\rLength of Vector {} = 0\r", 0},
    StatCase{product, {}, "\rProduct of {} = 1\r", 1},
    StatCase{sum, {}, "\rSum of {} = 0\r", 0},
    StatCase{median, {}, "\rMedian of {} = NaN\r", nan, 2}));

using ListNormalise = ListFixture;

// The length is sqrt(9 + 16) = 5, which turns 3 and 4 into 0.6 and 0.8. Sorting first puts
// reference 2 ahead of reference 1, so renumbering by position would show up as {1, 2}.
TEST_F(ListNormalise, DividesByTheLengthAndKeepsReferences)
{
    fill({4, 3});
    list.sortByColumn(ListManager::ValColumn); // 3 (reference 2), 4 (reference 1)
    takeTape();
    list.std();
    EXPECT_EQ(takeTape(), "\rNormalized {3, 4} = {0.6, 0.8}\r");
    EXPECT_EQ(values(), (std::vector<double>{0.6, 0.8}));
    EXPECT_EQ(references(), (std::vector<int>{2, 1}));
    // The cell text has to follow the new value, not just the stored number.
    EXPECT_EQ(cell(0, 1), "0.6");
}

// An empty list has no item to divide. With two zeros the length is 0, and each item becomes 0/0,
// which is NaN.
TEST_F(ListNormalise, ZerosBecomeNaNAndEmptyStaysEmpty)
{
    list.std();
    EXPECT_EQ(takeTape(), "\rNormalized {} = {}\r");
    EXPECT_EQ(list.count(), 0);

    fill({0, 0});
    list.std();
    EXPECT_EQ(takeTape(), "\rNormalized {0, 0} = {nan, nan}\r");
    EXPECT_TRUE(std::isnan(list.item(0)) && std::isnan(list.item(1)));
}

TEST_F(ListNormalise, TakesTheCurrentModeForTheNewItems)
{
    fill({0, 5});
    setMode(2);
    list.std();
    EXPECT_EQ(takeTape(), "\rNormalized {0, 5} = {0, 1}\r");
    // The list is now {0, 1}, whose length is 1, so normalising again keeps the values and only
    // the notation on the tape differs.
    setMode(1, true);
    list.std();
    EXPECT_EQ(takeTape(), "\rNormalized {0.000000e+00, 1.000000e+00} = {0.000000e+00, 1.000000e+00}\r");
}

// A line is written into room made for items of usual length; longer ones must still all be there.
TEST_F(ListFixture, LongListsLinesHoldEveryItemWhateverItsLength)
{
    // The width of an item's text depends on the mode, so the same 400 values are tried in three
    // forms.
    const struct {
        int tag;
        bool sci;
    } modes[] = {{1, false}, {1, true}, {4, false}};
    for (const auto& m : modes) {
        list.clear();
        std::vector<double> v;
        // Every third item is a small negative fraction, starting with -1.2345678e-5, and the
        // others are large whole numbers up to 398 * 123456789, so short and long texts are mixed
        // in one line.
        for (int i = 0; i < 400; ++i)
            v.push_back(i % 3 ? double(i) * 123456789.0 : -1.2345678e-5 * (i + 1));
        fill(v);
        setMode(m.tag, m.sci);
        // Builds the expected text from the cells on each call, so it gives the old items before
        // std() and the new ones after it.
        const auto shown = [this] {
            QStringList cells;
            for (int row = 0; row < list.count(); ++row)
                cells << cell(row, 1);
            return cells.join(", ");
        };
        // Must be taken before std() runs, because that call replaces the items this text
        // describes.
        const QString before = shown();
        takeTape();
        const double total = list.getSum();
        EXPECT_EQ(takeTape(), "\rSum of {" + before + "} = " + stringConvert(total, modeForTag(m.tag), m.sci) + "\r");
        list.std();
        EXPECT_EQ(takeTape(), "\rNormalized {" + before + "} = {" + shown() + "}\r");
    }
}

// Sorting with a comparison that NaN breaks can run past the ends of the list.
TEST_F(ListFixture, MedianAndModeOfAListFullOfNaNStayInside)
{
    // Remainders 0 and 3 turn 401 of the 1001 items into NaN and leave 600 numbers, so index 500
    // of the sorted list still falls on a number.
    std::vector<double> v;
    for (int i = 0; i < 1001; ++i)
        v.push_back(i % 5 == 0 || i % 5 == 3 ? nan : double(i));
    fill(v);
    // 601 numbers, 400 NaN sorted last: the middle (index 500) is the 501st number.
    std::vector<double> numbers;
    for (double x : v)
        if (!std::isnan(x))
            numbers.push_back(x);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(list.getMedian(), numbers[500]);
    // The numbers are all different, so each occurs once and the tie goes to the smallest, which
    // is 1.
    EXPECT_EQ(list.getListMode(), numbers.front());
    EXPECT_EQ(values().size(), v.size());
}

// The statistics keys of the keypad clear first, then show what the list answers.
using ListStatisticKeys = KeypadListFixture;

// The 7 is typed before recording starts and is then cleared, so the recorder holds nothing but
// the statistic's statement.
TEST_F(ListStatisticKeys, ShowTheResultAndRecordTheWord)
{
    fill({1, 2, 6});
    press("7 rec");
    engine->listMean();
    EXPECT_EQ(display(), "3");
    EXPECT_EQ(takeTape(), "\rCleared.\r\rAverage of {1, 2, 6} = 3\r");
    EXPECT_EQ(recorder.statements, QStringList({":mean(val)"}));

    engine->listMedian();
    EXPECT_EQ(display(), "2");
    EXPECT_EQ(takeTape(), "\rCleared.\r\rMedian of {1, 2, 6} = 2\r");
}

// Normalising gives no number to show, so the display keeps the 0 left by the clearing.
TEST_F(ListStatisticKeys, NormaliseChangesTheListNotTheValue)
{
    fill({3, 4});
    press("7");
    engine->listStd();
    EXPECT_EQ(display(), "0");
    EXPECT_EQ(takeTape(), "\rCleared.\r\rNormalized {3, 4} = {0.6, 0.8}\r");
    EXPECT_EQ(texts(), QStringList({"0.6", "0.8"}));
}

// With no items there is no mode to list, so the braces stay empty while the display shows the NaN
// that the list returned.
TEST_F(ListStatisticKeys, EmptyListShowsNaN)
{
    engine->listMode();
    EXPECT_EQ(display(), "nan");
    EXPECT_EQ(takeTape(), "\rCleared.\r\rMode of {} = {}\r");
}

} // namespace
