#pragma once

#include "CommandType.h"
#include "NumberText.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

class ConstantsTarget;
class NumberList;
class PullDownButton;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class RadioMatrix;
class ScriptRecorder;
class TapeManager;

// The controls and objects the keypad engine works with; any of them may be missing.
struct CommandGathererOutlets {
    QAbstractButton* hypButton = nullptr;
    QAbstractButton* invButton = nullptr;
    QLineEdit* textBox = nullptr;
    TapeManager* tapeManager = nullptr;
    NumberList* list = nullptr;
    QCheckBox* listMode = nullptr;
    RadioMatrix* modeMatrix = nullptr;   // tags 1 dec, 2 hex, 3 oct, 4 bin
    RadioMatrix* trigMode = nullptr;     // tags 0 radians, 1 degrees
    QCheckBox* scientific = nullptr;
    QLineEdit* text = nullptr;           // the pending operator
    QWidget* message = nullptr;
    std::array<QPushButton*, 6> letterButtons{};  // keys A to F
    ConstantsTarget* constants = nullptr;
    std::array<PullDownButton*, 4> memoryMenus{}; // "M+", "M-", "MR", "MC"
    QLabel* lightList = nullptr;
    QLabel* lightMode = nullptr;
    QLabel* lightSci = nullptr;
    QLabel* lightTrig = nullptr;
    QLabel* lightInv = nullptr;
    QLabel* lightHyp = nullptr;
    ScriptRecorder* recorder = nullptr;
    QWidget* window = nullptr;            // redrawn after a mode switch
};

// The keypad engine: the current value, one pending two-operand operation, five memories,
// the entry flags, and every key of the keypad.
class CommandGatherer : public QObject {
    Q_OBJECT
public:
    explicit CommandGatherer(QObject* parent = nullptr);

    void setOutlets(const CommandGathererOutlets& outlets);
    const CommandGathererOutlets& outlets() const { return o; }

    bool deg() const;
    NumberList* list() const { return o.list; }
    ConstantsTarget* constants() const { return o.constants; }
    modeType getMode() const;
    void setRecording(bool recording);
    bool isRecording() const { return m_recording; }
    void lightColorsOn(const QColor& on, const QColor& off);

    void numberToTextBox(double number);
    double numberFromTextBox() const;
    double getValue() const;
    void setValue(double value);
    void setStoredValue(double value);

    // Completes the pending operation (and rounds the current value).
    void runCommand();
    // Multiplies the current value by a conversion factor.
    void multiplyBy(double factor);

    // State, read by the list, the scripts and the tests.
    double curValue() const { return m_curValue; }
    double cmdValue() const { return m_cmdValue; }
    double memory(int index) const { return m_memory.at(index); }
    commandType command() const { return m_command; }
    commandType lastCommand() const { return m_lastCommand; }
    bool output() const { return m_output; }
    bool isNewEntry() const { return m_newEntry; }
    bool decimalIn() const { return m_decimalIn; }
    bool entered() const { return m_entered; }

public slots:
    void updateMem();
    void updateLights();
    void changeSci();
    void changeMode();
    void newEntry();
    void copyNum();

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
    void commandMPlus();
    void commandMMinus();
    void commandMR();
    void commandMC();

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

private:
    struct FunctionKey;
    struct TrigKey;

    bool listOn() const;
    bool sciOn() const;
    QString displayText() const;
    void setDisplayText(const QString& text);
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
    int chosenMemory(int menu) const;
    void functionKey(const FunctionKey& key);
    void trigKey(const TrigKey& key);

    CommandGathererOutlets o;
    QColor m_onC;
    QColor m_offC;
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
