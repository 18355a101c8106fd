#pragma once

#include "CommandType.h"
#include "NumberText.h"

#include <QObject>
#include <QString>
#include <array>

class ConstantsTarget;
class NumberList;
class ScriptRecorder;
class TapeManager;

// The keypad engine: what the display shows, the number mode, the angle unit, the scientific,
// list, inverse and hyperbolic switches, one pending two-operand operation, five memories, the
// entry flags, and every key of the keypad. Windows show its state and call its slots; its
// signals say what changed.
class CommandGatherer : public QObject {
    Q_OBJECT
public:
    explicit CommandGatherer(QObject* parent = nullptr);

    // The objects the keypad works with; any may be missing (the caller keeps them).
    void setTape(TapeManager* tape) { m_tape = tape; }
    TapeManager* tape() const { return m_tape; }
    // Also tells the list the current number mode.
    void setList(NumberList* list);
    NumberList* list() const { return m_list; }
    void setConstants(ConstantsTarget* constants) { m_constants = constants; }
    ConstantsTarget* constants() const { return m_constants; }
    void setRecorder(ScriptRecorder* recorder) { m_recorder = recorder; }

    // What the window shows.
    QString displayText() const { return display(); }
    // The pending operation's sign ("+", "Cm", "?"), empty when none is pending.
    QString pendingText() const { return m_pending; }
    modeType getMode() const { return m_mode; }
    bool deg() const { return m_degrees; }
    bool isScientific() const { return m_scientific; }
    bool isListMode() const { return m_listMode; }
    bool isInverse() const { return m_inverse; }
    bool isHyperbolic() const { return m_hyperbolic; }
    // The titles of the letter keys A to F in the current mode, and whether they act.
    QString letterTitle(int key) const;
    bool lettersEnabled() const;

    void setRecording(bool recording);
    bool isRecording() const { return m_recording; }

    void numberToTextBox(double number);
    double numberFromTextBox() const;
    double getValue() const;
    void setValue(double value);
    // As setValue, but the display is told only by the next showDisplay(): a running script
    // sets the value at every statement, and laying the display out each time costs more than
    // the script itself. Everything that reads the display text still reads the new value.
    void setValueLater(double value);
    // Tells the display a value set by setValueLater, if there is one it has not been told.
    void showDisplay();
    void setStoredValue(double value);

    // Completes the pending operation (and rounds the current value).
    void runCommand();
    // Multiplies the current value by a conversion factor.
    void multiplyBy(double factor);

    // State, read by the list, the scripts and the tests.
    double curValue() const { return m_curValue; }
    double cmdValue() const { return m_cmdValue; }
    // Memory 0 to 4 (the menus number them 1 to 5).
    double memory(int index) const { return m_memory.at(index); }
    commandType command() const { return m_command; }
    commandType lastCommand() const { return m_lastCommand; }
    bool output() const { return m_output; }
    bool isNewEntry() const { return m_newEntry; }
    bool decimalIn() const { return m_decimalIn; }
    bool entered() const { return m_entered; }

public slots:
    // The switches. Each acts whenever it is set, also to the value it has (as a click does).
    void setMode(modeType mode);
    void setDegrees(bool degrees);
    void setScientific(bool on);
    void setListMode(bool on);
    void setInverse(bool on);
    void setHyperbolic(bool on);

    void newEntry();

    // Pending operations
    void commandCm();
    void commandDiv();
    void commandEE();
    void commandArbLog();
    void commandMinus();
    void commandPlus();
    void commandPr();
    void commandPwr();
    void commandRt();
    void commandTimes();
    void commandRnd();
    void enter();
    void clear();

    // List statistics
    void listMean();
    void listMedian();
    void listMode();
    void listDev();
    void listStd();
    void listN();
    void listProd();
    void listSum();
    void listVar();

    // Entry keys
    void command0();
    void command1();
    void command2();
    void command3();
    void command4();
    void command5();
    void command6();
    void command7();
    void command8();
    void command9();
    void commandA();
    void commandB();
    void commandC();
    void commandD();
    void commandE();
    void commandF();
    void commandDecimal();
    void commandSign();
    void commandPi();
    void commandPi2();
    void commande();
    void commandRound();
    // The memory menus: item 1 to 5 is memory 1 to 5; any other item does nothing.
    void commandMPlus(int item);
    void commandMMinus(int item);
    void commandMR(int item);
    void commandMC(int item);

    // Function keys
    void commandSqrt();
    void commandSqr();
    void commandLn();
    void commandLog();
    void commandAbs();
    void commandFactorial();
    void commandPercent();
    void commandEToX();

    // Trigonometric keys
    void commandSin();
    void commandCos();
    void commandTan();
    void commandCsc();
    void commandSec();
    void commandCot();

signals:
    void displayChanged(const QString& text);
    void pendingChanged(const QString& text);
    // The number mode changed (the letter keys' titles with it).
    void modeChanged(modeType mode);
    // The angle unit, scientific, list, inverse or hyperbolic switch was set.
    void switchesChanged();
    void memoriesChanged();

private:
    struct FunctionKey;
    struct TrigKey;

    bool listOn() const { return m_listMode; }
    bool sciOn() const { return m_scientific; }
    void setDisplayText(const QString& text);
    enum class Shown : unsigned char { g9, e, hex, oct, bin };
    Shown shownFormat() const;
    static QString formatted(double number, Shown shown);
    // The display text, formatting a value left by setValueLater when it is first read.
    const QString& display() const;
    void setPendingText(const QString& text);
    void tape(const QString& text);
    void record(const QString& word);
    void record(const QString& word, const QString& target);
    void record(const QString& word, const QString& target, const QString& arg);
    void record(const QString& word, const QString& target, const QString& arg, const QString& mod);
    // A value as a recorded statement operand: decimal that reads back the same double.
    static QString operandText(double value);
    void recordTypedValue();
    void operatorKey(commandType command, const QString& indicator);
    void cancelPending(const QString& tapeText);
    void statistic(double (NumberList::*get)(), const QString& word);
    void digitKey(QChar digit);
    void bitOperatorKey(commandType command, const QString& indicator);
    void rotateKey(bool left);
    void roundingKey();
    void constantKey(double value, const QString& recorded);
    void functionKey(const FunctionKey& key);
    void trigKey(const TrigKey& key);

    TapeManager* m_tape = nullptr;
    NumberList* m_list = nullptr;
    ConstantsTarget* m_constants = nullptr;
    ScriptRecorder* m_recorder = nullptr;

    mutable QString m_display;
    // A value set by setValueLater and not yet formatted into m_display.
    mutable bool m_displayStale = false;
    double m_staleNumber = 0;
    Shown m_staleShown = Shown::g9;
    // The display signal has not been sent for the current text.
    bool m_displayUnshown = false;
    QString m_pending;
    modeType m_mode = modeType::dec;
    bool m_degrees = true;
    bool m_scientific = false;
    bool m_listMode = false;
    bool m_inverse = false;
    bool m_hyperbolic = false;

    double m_curValue = 0;
    double m_cmdValue = 0;
    std::array<double, 5> m_memory{};
    bool m_output = false;
    bool m_newEntry = false;
    bool m_abbrev = false;
    bool m_decimalIn = false;
    bool m_entered = false;
    commandType m_command = commandType::none;
    commandType m_lastCommand = commandType::none;
    double m_lastCmdValue = 0;
    bool m_recording = false;
};
