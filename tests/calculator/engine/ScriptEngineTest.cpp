/*
 * Runs script texts through ScriptRun against an in-memory ScriptFakeHost and checks what each run
 * leaves behind. Most cases are rows of ScriptCase that go through one shared body comparing the
 * keypad value, variables, list, output and number of new entries. The rows are grouped into
 * operands, display, words and flow. Cases that need their own host setup, random numbers or a
 * stop part way through are separate tests that drive the host or the run directly.
 */
#include "BitOperations.h"
#include "ScriptFakeHost.h"
#include "ScriptRun.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Runs a script with a generous statement budget, so that a loop that never ends fails the
// test instead of hanging it.
ScriptRun::Status runScript(ScriptFakeHost& host, const QString& text, ScriptState* state = nullptr)
{
    // The budget is 200 slices of 1,000 statements, so a script still going after 200,000
    // statements is given up.
    ScriptRun run(host, text);
    for (int slice = 0; slice < 200 && run.isRunning(); ++slice)
        run.step(1000);
    // Must be read before stop(), which turns a run that is still going into a stopped one and
    // would hide that the budget ran out.
    const bool ended = !run.isRunning();
    run.stop();
    if (state)
        *state = run.state();
    // A spent budget is reported as running, so a caller expecting finished fails with a status
    // that tells it apart from a real stop.
    return ended ? run.status() : ScriptRun::Status::running;
}

// One row of the tables. Rows are filled by position, so a row that sets degrees must also spell
// out output, vars and list. The defaults stand for a script that prints nothing, leaves the list
// as it was and works in radians.
struct ScriptCase {
    const char* name;
    const char* script;
    double value;                              // the keypad value afterwards; NaN checks for NaN
    const char* output = "";
    // Pairs of variable number and expected value; a variable that is not named here is not
    // checked.
    std::vector<std::pair<int, double>> vars = {};
    std::vector<double> list = {10, 11, 12};   // the list afterwards
    bool degrees = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScriptCase; without it a failing row would be printed as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class Scripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Scripts, LeaveValueVariablesListAndOutput)
{
    const ScriptCase& c = GetParam();
    ScriptFakeHost host;
    // Must match the default of ScriptCase::list, or every row that leaves the list alone would
    // fail.
    host.list = {10, 11, 12};
    host.constants.insert("Ratio", 1.5);
    host.degrees = c.degrees;
    ScriptState state;
    ASSERT_EQ(runScript(host, QString::fromUtf8(c.script), &state), ScriptRun::Status::finished);
    // NaN is unequal to everything, itself included, so it needs a check of its own. Infinities
    // pass through EXPECT_DOUBLE_EQ.
    if (std::isnan(c.value))
        EXPECT_TRUE(std::isnan(host.value)) << host.value;
    else
        EXPECT_DOUBLE_EQ(host.value, c.value);
    EXPECT_EQ(host.output, QString::fromUtf8(c.output));
    for (const auto& [index, expected] : c.vars)
        EXPECT_DOUBLE_EQ(state.vars[std::size_t(index)], expected) << "var[" << index << "]";
    EXPECT_EQ(host.list, c.list);
    // A run asks for exactly one new entry however many statements it has, even for an empty
    // script or one with an unrecognized word.
    EXPECT_EQ(host.newEntries, 1);
}

// Written out here so that the rows check the script words pi and e against numbers independent of
// the engine.
const double pi = 3.141592653589793;
const double e = 2.718281828459045;

// How operands are read and assigned. A number is the longest leading decimal: 0x10 stops at the x
// and gives 0, 2e gives 2, and -2.5e-1x gives -0.25. Variables are numbered 0 to 9; var[12] and
// var[-1] read 0 and take nothing, while var1 without brackets means var[0]. An index is
// truncated, so 2.9 selects var[2]. Setting list[4] on three items makes five, with a 0 in the
// gap. Missing or empty pieces read 0, and a statement left open at the end of the text is not
// run.
INSTANTIATE_TEST_SUITE_P(Operands, Scripts, ::testing::Values(
    ScriptCase{"TextOutsideStatementsIsSkipped", "Comment\r:set(var[1],5)\r:add(val,var[1],2)\r", 7, "", {{1, 5}}},
    ScriptCase{"WordsAndOperandsIgnoreCase", ":SET(Var[1],1):ADD(VAL,Var[1],PI)", 1 + pi},
    // Flow words and operand prefixes too; a constant's name alone keeps its case.
    ScriptCase{"FlowWordsAndPrefixesIgnoreCase",
               ":LOOP(2):If(var[0],EQUAL,0):Display(\"a\"):ELSE;:DISPLAY(\"b\"):EndIf;:INCREMENT(VAR[0]):EndLoop;"
               ":SET(val,LIST[1]):ADD(Val,val,CONST[Ratio]):Add(Val,val,Const[RATIO]):MODE(HEX):DISPLAY(LENGTH)",
               11 + 1.5, "ab3", {{0, 2}}},
    ScriptCase{"BlankBeforeWordIsAnotherWord", ": add(val,1,2)", 0, "Unrecognized command."},
    ScriptCase{"BlankBeforeVarReadsAsNumber", ":set(var[1],5):add(val, var[1],2)", 2},
    ScriptCase{"VarWithoutBracketsIsVariableZero", ":set(var1,7):set(val,var[0])", 7},
    ScriptCase{"VariablesOutsideZeroToNine", ":set(var[12],7):set(var[-1],7):add(val,var[12],var[-1])", 0, "",
               {{0, 0}, {1, 0}, {2, 0}, {9, 0}}},
    ScriptCase{"VariableNumberedByVariable", ":set(var[3],2):set(var[2],9):set(val,var[var[3]])", 9},
    ScriptCase{"AssignThroughTruncatedVariable", ":set(var[3],2.9):set(var[var[3]],4)", 0, "", {{2, 4}}},
    ScriptCase{"ListElement", ":set(val,list[1])", 11},
    ScriptCase{"ListElementNumberedByVariable", ":set(var[3],2):set(val,list[var[3]])", 12},
    ScriptCase{"ListVarWithoutBracketsReadsVariableZero", ":set(var[0],1):set(val,list[var1])", 11},
    ScriptCase{"ListElementsOutsideReadZero", ":set(val,list[3]):add(val,val,list[-1])", 0},
    ScriptCase{"AssigningPastTheEndGrowsTheList", ":set(list[4],7)", 0, "", {}, {10, 11, 12, 0, 7}},
    ScriptCase{"NegativeListElementTakesNothing", ":set(list[-1],7)", 0},
    ScriptCase{"LengthIsTheItemCount", ":set(val,length)", 3},
    ScriptCase{"ConstantsByExactName", ":set(var[0],const[Ratio]):set(var[1],const[ratio])", 0, "", {{0, 1.5}, {1, 0}}},
    ScriptCase{"CodeWords",
               ":set(var[0],less):set(var[1],more):set(var[2],not):set(var[3],equal):set(var[4],dec)"
               ":set(var[5],hex):set(var[6],oct):set(var[7],bin):set(var[8],e):set(var[9],pi)",
               0, "", {{0, -1}, {1, -2}, {2, -3}, {3, -4}, {4, -5}, {5, -6}, {6, -7}, {7, -8}, {8, e}, {9, pi}}},
    ScriptCase{"NumbersAreLeadingDecimals",
               ":set(var[0],1e3):set(var[1],FF):set(var[2],0x10):set(var[3],inf):set(var[4], -2.5e-1x)"
               ":set(var[5],.5):set(var[6],3.):set(var[7],2e)",
               0, "", {{0, 1000}, {1, 0}, {2, 0}, {3, 0}, {4, -0.25}, {5, 0.5}, {6, 3}, {7, 2}}},
    ScriptCase{"ConstantsAndNumbersTakeNoAssignment", ":set(5,3):set(pi,3):set(const[Ratio],3):set(length,3)", 0, "",
               {{0, 0}, {3, 0}, {5, 0}}},
    ScriptCase{"CommaInsideQuotes", ":display(\"a, b\")", 0, "a, b"},
    ScriptCase{"QuotesHideEveryCuttingCharacter", ":display(\"f(x); g:1\"):set(val,2)", 2, "f(x); g:1"},
    ScriptCase{"TextFormsAndLineBreak", ":set(var[0],5):display(\"Total: \"):display(var[0]):display(\\)", 0,
               "Total: 5\r"},
    ScriptCase{"FifthPieceIsDropped", ":add(var[0],1,2,3)", 0, "", {{0, 3}}},
    ScriptCase{"UnclosedQuoteSwallowsTheRest", ":set(val,1):display(\"abc);:set(val,2)", 1},
    ScriptCase{"OpenStatementAtTheEndIsNotRun", ":set(val,5", 0},
    ScriptCase{"MalformedTextIsOneStatement", ":add(var[0],1\r:display(var[0])", 0, "", {{0, 1}}},
    ScriptCase{"EmptyPieceReadsZero", ":add(var[0],,5)", 0, "", {{0, 5}}},
    ScriptCase{"MissingOperandReadsZero", ":add(val,3)", 3},
    ScriptCase{"ArgOutsideSubScriptReadsZero", ":set(val,5):set(val,arg[0]):set(arg[0],4)", 0},
    ScriptCase{"EmptyScript", "", 0}));

// The mode set by mode() holds for later displays, while a second operand of display chooses the
// mode for that one alone. With that operand even quoted text is read as a number, so "x" shows 0.
// Decimal output has six significant digits: 1234567 becomes 1.23457e+06.
INSTANTIATE_TEST_SUITE_P(Display, Scripts, ::testing::Values(
    ScriptCase{"ModeMakesLaterDisplaysHex", ":set(var[0],255):mode(hex):display(var[0])", 0, "FF"},
    ScriptCase{"UnknownModeIsInvalid", ":mode(abc):display(var[0])", 0, "Invalid mode!"},
    ScriptCase{"ArgumentChoosesTheMode", ":set(var[0],5):mode(hex):display(var[0],bin)", 0, "101"},
    ScriptCase{"DecimalIsPercentG", ":set(var[0],1234567):display(var[0]):display(\\):display(0.5)", 0,
               "1.23457e+06\r0.5"},
    ScriptCase{"OctalByArgument", ":set(var[0],8):display(var[0],oct)", 0, "10"},
    ScriptCase{"ArgumentIgnoresTheTextForm", ":display(\"x\",dec)", 0, "0"}));

// The trigonometric results are compared within a few ULPs of values cut to eleven decimals, so
// the words must round: asin(0.5) is 0.5235987756, not the exact pi/6. In degrees that rounded
// value is converted afterwards, which gives 30.00000000009746. Degrees apply to hyperbolic words
// too: sinh(1) takes 1 as pi/180. copy is the odd one out, since its first operand is the source.
// For the bit words, 12 is 1100 and 10 is 1010, giving 1000, 1110 and 0110, or 8, 14 and 6.
INSTANTIATE_TEST_SUITE_P(Words, Scripts, ::testing::Values(
    ScriptCase{"AbsIsTheMagnitude", ":set(val,-2.7):abs(val,val)", 2.7},
    ScriptCase{"CmIsTheBinomialCoefficient", ":cm(val,5,2)", 10},
    ScriptCase{"PrIsThePermutationCount", ":pr(val,5,2)", 20},
    ScriptCase{"CmAndPrOfMoreThanThereAreAreZero", ":set(val,7):cm(var[0],3,5):pr(val,3,5)", 0, "", {{0, 0}}},
    ScriptCase{"RecordedNonFiniteOperandsReadBack", ":set(var[0],1e999):set(var[1],-1e999):set(val,NaN)", NAN, "",
               {{0, INFINITY}, {1, -INFINITY}}},
    ScriptCase{"FactorialOfZeroIsOne", ":factorial(var[0],0):factorial(val,5)", 120, "", {{0, 1}}},
    ScriptCase{"LogWithoutBaseIsDecimal", ":log(val,100)", 2},
    ScriptCase{"LogWithBase", ":log(val,8,2)", 3},
    ScriptCase{"Ee", ":ee(val,1.5,2)", 150},
    ScriptCase{"Pwr", ":pwr(val,2,10)", 1024},
    ScriptCase{"RecordedEToTheX", ":set(val,2):pwr(val,2.718281828459045,val)", std::pow(e, 2)},
    ScriptCase{"RootAndRt", ":root(var[0],27,3):RT(val,16,2)", 4, "", {{0, 3}}},
    ScriptCase{"RoundHalvesAwayFromZero", ":round(var[0],2.5):round(val,-2.5)", -3, "", {{0, 3}}},
    ScriptCase{"DivideByZero", ":divide(val,1,0)", INFINITY},
    ScriptCase{"LnOfZero", ":ln(val,0)", -INFINITY},
    ScriptCase{"SqrtOfNegative", ":sqrt(val,-1)", NAN},
    ScriptCase{"SquareSubtractMult", ":square(var[0],1.5):subtract(var[1],5,7):mult(val,3,4)", 12, "",
               {{0, 2.25}, {1, -2}}},
    ScriptCase{"Increment", ":increment(val):increment(val)", 2},
    ScriptCase{"CopyGoesFromTargetToArgument", ":set(var[0],4):copy(var[0],var[1])", 0, "", {{1, 4}}},
    ScriptCase{"BitWords", ":band(var[0],12,10):bor(var[1],12,10):bxor(var[2],12,10)", 0, "",
               {{0, 8}, {1, 14}, {2, 6}}},
    ScriptCase{"AsinhIsNotAWord", ":asinh(val,1)", 0, "Unrecognized command."},
    ScriptCase{"InverseSineInRadians", ":asin(val,0.5)", 0.5235987756},
    ScriptCase{"InverseCotangentInRadians", ":acot(val,2)", 0.463647609},
    ScriptCase{"SineInDegrees", ":sin(val,30)", 0.5, "", {}, {10, 11, 12}, true},
    ScriptCase{"CosineInDegrees", ":cos(val,60)", 0.5, "", {}, {10, 11, 12}, true},
    ScriptCase{"InverseSineInDegrees", ":asin(val,0.5)", 30.00000000009746, "", {}, {10, 11, 12}, true},
    ScriptCase{"HyperbolicSineConvertsDegrees", ":sinh(val,1)", 0.01745417863, "", {}, {10, 11, 12}, true},
    ScriptCase{"InverseHyperbolicSineInDegrees", ":asinhOp(val,1)", 0.88137358702 * 57.29577951308231, "", {},
               {10, 11, 12}, true},
    ScriptCase{"CosecantAndCotangentInDegrees", ":csc(var[0],30):cot(val,45)", 1, "", {{0, 2}}, {10, 11, 12}, true},
    ScriptCase{"UnknownWordChangesNothing", ":set(val,3):frobnicate(val,1):set(var[0],1)", 3, "Unrecognized command.",
               {{0, 1}}}));

// A count loop is tested at its endloop, so loop(0) and loop(-5) still run their body once. The
// value compared in a condition is truncated: less,2.9 means less than 2 and allows two passes
// where 2.9 would allow three. A skipped branch must keep track of inner ifs, or the inner else
// would end the skipping too early; in that row only d and e are shown. A stray else, endif or
// endloop does nothing, and a comparison code outside the known ones never holds.
INSTANTIATE_TEST_SUITE_P(Flow, Scripts, ::testing::Values(
    ScriptCase{"CountLoop", ":set(var[0],0):loop(3):increment(var[0]):endloop;", 0, "", {{0, 3}}},
    ScriptCase{"CountLoopOfZeroRunsOnce", ":loop(0):increment(var[0]):endloop;:loop(-5):increment(var[1]):endloop;",
               0, "", {{0, 1}, {1, 1}}},
    ScriptCase{"ConditionValueIsTruncated", ":loop(var[0],less,2.9):increment(var[0]):endloop;", 0, "", {{0, 2}}},
    ScriptCase{"ConditionLoop", ":loop(var[0],less,10):increment(var[0]):endloop;", 0, "", {{0, 10}}},
    ScriptCase{"ConditionLoopMore", ":set(var[0],5):loop(var[0],more,0):subtract(var[0],var[0],1):endloop;", 0, "",
               {{0, 0}}},
    ScriptCase{"EndloopTestsTheLoopsOwnTarget", ":loop(var[0],less,3):increment(var[0]):endloop(var[5]);", 0, "",
               {{0, 3}}},
    ScriptCase{"NestedLoops", ":loop(3):loop(2):increment(var[0]):endloop;:increment(var[1]):endloop;", 0, "",
               {{0, 6}, {1, 3}}},
    ScriptCase{"EndloopWithoutLoop", ":endloop;:set(val,1)", 1},
    ScriptCase{"IfTaken", ":if(var[0],equal,0):display(\"yes\"):else;:display(\"no\"):endif;", 0, "yes"},
    ScriptCase{"IfNotTaken", ":set(var[0],1):if(var[0],equal,0):display(\"yes\"):else;:display(\"no\"):endif;", 0,
               "no"},
    ScriptCase{"IfWithoutElse", ":set(var[0],1):if(var[0],equal,0):display(\"yes\"):endif;:display(\"after\")", 0,
               "after"},
    ScriptCase{"InnerIfOfSkippedBranchIsPassedOver",
               ":set(var[0],1):if(var[0],equal,0):if(var[0],equal,1):display(\"a\"):else;:display(\"b\"):endif;"
               ":display(\"c\"):else;:display(\"d\"):endif;:display(\"e\")",
               0, "de"},
    ScriptCase{"NestedIfsBothTaken",
               ":if(var[0],equal,0):if(var[1],equal,0):display(\"a\"):else;:display(\"b\"):endif;"
               ":display(\"c\"):else;:display(\"d\"):endif;",
               0, "ac"},
    ScriptCase{"NestedIfInElseBranch",
               ":if(1,equal,0):display(\"a\"):else;:if(1,equal,1):display(\"b\"):else;:display(\"c\"):endif;"
               ":display(\"d\"):endif;:display(\"e\")",
               0, "bde"},
    ScriptCase{"ComparisonCodes",
               ":if(1,less,2):display(\"l\"):endif;:if(2,more,1):display(\"m\"):endif;:if(1,not,2):display(\"n\"):endif;"
               ":if(2,less,1):display(\"x\"):endif;:if(1,not,1):display(\"y\"):endif;",
               0, "lmn"},
    ScriptCase{"OtherCodeNeverHolds", ":if(var[0],5,0):display(\"a\"):else;:display(\"b\"):endif;", 0, "b"},
    ScriptCase{"ElseAndEndifWithoutIf", ":else;:endif;:display(\"ok\")", 0, "ok"},
    ScriptCase{"IfInsideLoop", ":loop(4):if(var[0],less,2):increment(var[1]):endif;:increment(var[0]):endloop;", 0, "",
               {{0, 4}, {1, 2}}},
    ScriptCase{"LoopInsideSkippedBranchIsSkipped",
               ":if(1,equal,0):loop(3):increment(var[0]):endloop;:endif;:increment(var[1])", 0, "", {{0, 0}, {1, 1}}}));

TEST(ScriptWords, StatisticsAssignAndNormalizeAssignsNothing)
{
    ScriptFakeHost host;
    host.list = {1, 2, 6};
    // length is used in two ways here: as a word it asks the host for a statistic, as the operand
    // of set it reads the item count. Only the first is recorded, so the list below has four
    // names, not five.
    ASSERT_EQ(runScript(host, ":mean(var[0]):sum(var[1]):length(var[2]):normalize;:set(var[3],length)"),
              ScriptRun::Status::finished);
    EXPECT_EQ(host.statistics, QStringList({"mean", "sum", "length", "normalize"}));
    ScriptState state;
    runScript(host, ":mean(val)", &state);
    // The list is still {1, 2, 6}, whose mean is 9 / 3.
    EXPECT_DOUBLE_EQ(host.value, 3);
}

TEST(ScriptWords, RecordedRandomBlockFillsTheList)
{
    ScriptFakeHost host;
    ScriptState state;
    // Each var1 means var[0], in the index as well, so the five passes assign list[0] to list[4]
    // and grow the list from empty.
    ASSERT_EQ(runScript(host,
                        ":set(var1,0)\r:loop(5.000000)\r:random(list[var1])\r:add(var1,var1,1)\r:endloop;\r",
                        &state),
              ScriptRun::Status::finished);
    ASSERT_EQ(host.list.size(), 5u);
    for (double v : host.list) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    EXPECT_EQ(state.vars[0], 5);
}

TEST(ScriptWords, ValueIsReadAndSetThroughTheHost)
{
    ScriptFakeHost host;
    host.value = 4;
    runScript(host, ":sqrt(val,val):add(var[0],val,1)");
    // Both uses of val go through the host: 4 is read, and its root 2 is written back.
    EXPECT_EQ(host.value, 2);
    EXPECT_EQ(host.setValues, 1); // assigning to a variable leaves the keypad alone
}

// Stopping: the run ends between two statements, whoever asks.
TEST(ScriptStop, StopBetweenSlicesEndsBeforeTheNextStatement)
{
    ScriptFakeHost host;
    ScriptRun run(host, ":set(var[0],1):set(var[1],2):set(var[2],3)");
    // A slice of one runs the first statement only, leaving the run between two statements.
    EXPECT_EQ(run.step(1), ScriptRun::Status::running);
    run.stop();
    // stop() takes effect at once here, without another step to notice it.
    EXPECT_EQ(run.status(), ScriptRun::Status::stopped);
    EXPECT_EQ(run.state().vars[0], 1);
    EXPECT_EQ(run.state().vars[1], 0);
    EXPECT_EQ(host.output, "\rScript stopped.\r");
    EXPECT_EQ(host.newEntries, 1);
    // A stopped run cannot be resumed: a further step runs nothing and keeps the status.
    EXPECT_EQ(run.step(10), ScriptRun::Status::stopped);
    EXPECT_EQ(run.state().vars[1], 0);
}

TEST(ScriptStop, StopDuringAStatementLetsItFinish)
{
    ScriptFakeHost host;
    ScriptRun run(host, ":set(val,1):set(var[0],5):set(val,2)");
    // The hook fires inside the first statement, while the host is taking the value. It can only
    // be set once run exists, since it refers to it.
    host.onSetValue = [&] { run.stop(); };
    EXPECT_EQ(run.run(), ScriptRun::Status::stopped);
    // The interrupted statement keeps its effect, but neither of the two after it runs.
    EXPECT_EQ(host.value, 1);
    EXPECT_EQ(run.state().vars[0], 0);
    EXPECT_EQ(host.output, "\rScript stopped.\r");
    EXPECT_EQ(host.newEntries, 1);
}

TEST(ScriptStop, EndlessLoopRunsInSlicesUntilStopped)
{
    ScriptFakeHost host;
    ScriptRun run(host, ":loop(var[0],less,1):increment(var[1]):endloop;");
    // Nothing changes var[0], so the condition holds forever and each slice must come back by
    // using up its 100 statements.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(run.step(100), ScriptRun::Status::running);
    // Of the 1,000 statements about half are increments, as a pass is an increment and an endloop;
    // 300 is a loose lower bound.
    EXPECT_GT(run.state().vars[1], 300);
    run.stop();
    EXPECT_EQ(run.status(), ScriptRun::Status::stopped);
}

} // namespace
