/*
 * Builds a new engine for each test, connects it to the tape and the fakes, and turns key names
 * into calls on it. A test passes a sequence to press(), which splits it and hands the names one
 * by one to press1(). Tape text is read in portions through a stored offset. The global digit
 * count is reset on both sides of a test, since it outlives the engine.
 */
#include "KeypadFixture.h"

#include <QHash>
#include <functional>

void KeypadFixture::SetUp()
{
    setDigits(0);
    keypad = std::make_unique<CommandGatherer>();
    // A plain pointer to the object keypad owns. It must not be used after TearDown.
    engine = keypad.get();
    tape.clear();
    engine->setTape(&tape);
    engine->setList(&list);
    engine->setRecorder(&recorder);
    engine->setConstants(&constants);
    // Drops anything logged while the engine was being connected, so tests see just the effects of
    // their keys.
    list.calls.clear();
    // Comes last, so that text written during setup does not show up in the first takeTape().
    tapeStart = tape.text().size();
}

void KeypadFixture::TearDown()
{
    // The keypad is declared before the tape, list and other members, so it would otherwise be
    // destroyed after them. Resetting it here ends the engine while the objects it points to still
    // exist.
    keypad.reset();
    setDigits(0);
}

QString KeypadFixture::takeTape()
{
    // Relies on the tape being appended to. A second call with no keys in between returns an empty
    // text.
    const QString added = tape.text().mid(tapeStart);
    tapeStart = tape.text().size();
    return added;
}

void KeypadFixture::press(const QString& sequence)
{
    // Extra spaces are skipped, and an empty sequence presses nothing.
    for (const QString& key : sequence.split(' ', Qt::SkipEmptyParts))
        press1(key);
}

void KeypadFixture::press1(const QString& key)
{
    CommandGatherer* e = engine;
    using Slot = void (CommandGatherer::*)();
    // Built once, on the first call. Names are case sensitive: e is the constant and E the letter
    // key, while log and Log are different functions.
    static const QHash<QString, Slot> keys = {
        {"0", &CommandGatherer::command0}, {"1", &CommandGatherer::command1}, {"2", &CommandGatherer::command2},
        {"3", &CommandGatherer::command3}, {"4", &CommandGatherer::command4}, {"5", &CommandGatherer::command5},
        {"6", &CommandGatherer::command6}, {"7", &CommandGatherer::command7}, {"8", &CommandGatherer::command8},
        {"9", &CommandGatherer::command9}, {"A", &CommandGatherer::commandA}, {"B", &CommandGatherer::commandB},
        {"C", &CommandGatherer::commandC}, {"D", &CommandGatherer::commandD}, {"E", &CommandGatherer::commandE},
        {"F", &CommandGatherer::commandF}, {"clear", &CommandGatherer::clear}, {"±", &CommandGatherer::commandSign},
        {"/", &CommandGatherer::commandDiv}, {"x", &CommandGatherer::commandTimes}, {"-", &CommandGatherer::commandMinus},
        {"+", &CommandGatherer::commandPlus}, {"=", &CommandGatherer::enter}, {".", &CommandGatherer::commandDecimal},
        {"round", &CommandGatherer::commandRound}, {"pi", &CommandGatherer::commandPi}, {"e", &CommandGatherer::commande},
        {"pi2", &CommandGatherer::commandPi2}, {"sqr", &CommandGatherer::commandSqr},
        {"sqrt", &CommandGatherer::commandSqrt}, {"sin", &CommandGatherer::commandSin},
        {"cos", &CommandGatherer::commandCos}, {"tan", &CommandGatherer::commandTan},
        {"csc", &CommandGatherer::commandCsc}, {"sec", &CommandGatherer::commandSec},
        {"cot", &CommandGatherer::commandCot}, {"ln", &CommandGatherer::commandLn}, {"log", &CommandGatherer::commandLog},
        {"^", &CommandGatherer::commandPwr}, {"rt", &CommandGatherer::commandRt}, {"EE", &CommandGatherer::commandEE},
        {"etox", &CommandGatherer::commandEToX}, {"Cm", &CommandGatherer::commandCm}, {"Pr", &CommandGatherer::commandPr},
        {"Log", &CommandGatherer::commandArbLog}, {"recip", &CommandGatherer::commandPercent},
        {"abs", &CommandGatherer::commandAbs}, {"fact", &CommandGatherer::commandFactorial},
        {"rnd", &CommandGatherer::commandRnd},
    };
    static const QHash<QString, modeType> modes = {
        {"dec", modeType::dec}, {"hex", modeType::hex}, {"oct", modeType::oct}, {"bin", modeType::bin}};

    // The lookup must come before the call, since value() for an unknown name would give a null
    // member pointer.
    if (keys.contains(key)) {
        (e->*keys.value(key))();
    } else if (modes.contains(key)) {
        e->setMode(modes.value(key));
    } else if (key == "rad" || key == "deg") {
        e->setDegrees(key == "deg");
    } else if (key == "sci") {
        // From here on the switches toggle, so naming one twice in a sequence turns it back off.
        // The names rad and deg above set a fixed state instead.
        e->setScientific(!e->isScientific());
    } else if (key == "list") {
        e->setListMode(!e->isListMode());
    } else if (key == "inv") {
        e->setInverse(!e->isInverse());
    } else if (key == "hyp") {
        e->setHyperbolic(!e->isHyperbolic());
    } else if (key == "rec") {
        e->setRecording(!e->isRecording());
    } else if (key.size() == 3 && key.startsWith('M')) {
        // "M+2": choose memory 2 from the M+ menu; likewise M-, MR (R), MC (C).
        static const QString kinds = "+-RC";
        const int menu = int(kinds.indexOf(key.at(1)));
        // An unknown second character gives -1, and the assertion returns before it can index the
        // array. It leaves press1() alone, so press() goes on with the next key.
        ASSERT_GE(menu, 0) << key.toStdString();
        // The order must match the characters in kinds, because menu indexes both.
        static constexpr void (CommandGatherer::*memory[4])(int) = {
            &CommandGatherer::commandMPlus, &CommandGatherer::commandMMinus, &CommandGatherer::commandMR,
            &CommandGatherer::commandMC};
        (e->*memory[menu])(key.at(2).digitValue());
    } else {
        FAIL() << "unknown key " << key.toStdString();
    }
}
