/*
 * Replaces the script recorder, number list and constants table behind the keypad with versions
 * that calculate nothing and write down the calls they get. Tests press keys and then read the
 * public logs, which keep the order of arrival. What the fake list returns is set through public
 * fields, so a test can choose an answer before it presses a key.
 */
#pragma once

#include "ConstantsTarget.h"
#include "NumberList.h"
#include "ScriptRecorder.h"

#include <QList>
#include <QStringList>

// Statements as the recorder receives them, written ":word(target,arg,mod)".
class FakeRecorder : public ScriptRecorder {
public:
    // Grows with each call and is not cleared here. GoogleTest makes a new fixture for every test,
    // which gives it an empty log.
    QStringList statements;
    // The overload called decides the written form: a word alone ends in a semicolon, the longer
    // forms in a closing parenthesis.
    void addCommand(const QString& word) override { statements << ":" + word + ";"; }
    void addCommand(const QString& word, const QString& target) override
    {
        statements << ":" + word + "(" + target + ")";
    }
    void addCommand(const QString& word, const QString& target, const QString& arg) override
    {
        statements << ":" + word + "(" + target + "," + arg + ")";
    }
    void addCommand(const QString& word, const QString& target, const QString& arg, const QString& mod) override
    {
        // The word band with target val, argument val and modifier 6 becomes ":band(val,val,6)".
        statements << ":" + word + "(" + target + "," + arg + "," + mod + ")";
    }
};

// Logs what the keypad sends the list, as "name(argument)".
class FakeList : public NumberList {
public:
    // Public so that the fixture can empty it after connecting the engine.
    QStringList calls;
    // Returned by every statistic that gives a number, whichever one is asked for.
    double statisticResult = 42;

    // Logged without its arguments, so operations() can remove these entries by their exact text.
    void updateMode(modeType, bool) override { calls << "updateMode"; }
    void addList(double v) override { log("addList", v); }
    void subtractList(double v) override { log("subtractList", v); }
    void multiplyList(double v) override { log("multiplyList", v); }
    void divideList(double v) override { log("divideList", v); }
    void cmList(double v) override { log("cmList", v); }
    void prList(double v) override { log("prList", v); }
    void pwrList(double v) override { log("pwrList", v); }
    void rtList(double v) override { log("rtList", v); }
    void logaList(double v) override { log("logaList", v); }
    void bandList(double v) override { log("bandList", v); }
    void borList(double v) override { log("borList", v); }
    void bxorList(double v) override { log("bxorList", v); }
    void bnotList(double v) override { log("bnotList", v); }
    void absList() override { calls << "absList"; }
    void factorialList() override { calls << "factorialList"; }
    void lnList() override { calls << "lnList"; }
    void logList() override { calls << "logList"; }
    void sqrList() override { calls << "sqrList"; }
    void sqrtList() override { calls << "sqrtList"; }
    void roundList() override { calls << "roundList"; }
    void bleftList() override { calls << "bleftList"; }
    void brightList() override { calls << "brightList"; }
    void sinListHyp(bool h, bool i) override { trig("sin", h, i); }
    void cosListHyp(bool h, bool i) override { trig("cos", h, i); }
    void tanListHyp(bool h, bool i) override { trig("tan", h, i); }
    void cscListHyp(bool h, bool i) override { trig("csc", h, i); }
    void secListHyp(bool h, bool i) override { trig("sec", h, i); }
    void cotListHyp(bool h, bool i) override { trig("cot", h, i); }
    // Set to true to make randoms() report failure. The call is logged either way.
    bool refuseRandoms = false;
    bool randoms(double count) override
    {
        log("randoms", count);
        return !refuseRandoms;
    }
    double getAvg() override { return stat("getAvg"); }
    double getMedian() override { return stat("getMedian"); }
    double getListMode() override { return stat("getListMode"); }
    double getVar() override { return stat("getVar"); }
    double getDev() override { return stat("getDev"); }
    // Returns nothing, unlike the statistics around it, so it does not go through stat().
    void std() override { calls << "std"; }
    double getN() override { return stat("getN"); }
    double getProd() override { return stat("getProd"); }
    double getSum() override { return stat("getSum"); }

    // The calls other than the redraws a mode switch causes.
    QStringList operations() const
    {
        // Works on a copy, so the full log stays available in calls.
        QStringList ops = calls;
        ops.removeAll("updateMode");
        return ops;
    }

private:
    // The number is written in its shortest form: addList with 2.5 becomes "addList(2.5)".
    void log(const char* name, double v) { calls << QString("%1(%2)").arg(name).arg(v); }
    // Flags are written as 1 or 0, so sinListHyp(true, false) is logged as "sinListHyp(1,0)".
    void trig(const char* name, bool h, bool i) { calls << QString("%1ListHyp(%2,%3)").arg(name).arg(h).arg(i); }
    double stat(const char* name)
    {
        calls << name;
        return statisticResult;
    }
};

class FakeConstants : public ConstantsTarget {
public:
    // Keeps the whole sequence rather than the last mode, so a test can check the order of several
    // switches.
    QList<int> modes;
    void setMode(int mode) override { modes << mode; }
};
