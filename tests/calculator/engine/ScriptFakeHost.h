/*
 * Implements ScriptHost on plain public fields, so a test can set what a script starts from and
 * read back what it did. Calls that leave no value behind, such as newEntry and the statistics,
 * are counted or listed instead.
 */
#pragma once

#include "ScriptHost.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <vector>

// A keypad value, a list of numbers, a constants table and an output text, all in memory.
class ScriptFakeHost : public ScriptHost {
public:
    double value = 0;
    bool degrees = false;
    std::vector<double> list;
    QHash<QString, double> constants;
    QString output;
    QStringList statistics; // the statistics asked for, in order
    int newEntries = 0;
    int setValues = 0;
    // Runs inside setValue after value and setValues are updated, so it sees the new state; may be
    // empty.
    std::function<void()> onSetValue;

    double getValue() override { return value; }
    void setValue(double v) override
    {
        value = v;
        ++setValues;
        if (onSetValue)
            onSetValue();
    }
    // Unlike setValue, neither counted nor announced to the hook.
    void setStoredValue(double v) override { value = v; }
    void newEntry() override { ++newEntries; }
    bool deg() override { return degrees; }
    modeType getMode() override { return modeType::dec; }

    int listCount() override { return int(list.size()); }
    // at() throws for an index outside the list, so the caller must check against listCount()
    // first.
    double listItem(int index) override { return list.at(std::size_t(index)); }
    void setListItem(int index, double v) override
    {
        // Index 4 on three items resizes to five, and item 3 becomes 0.
        if (std::size_t(index) >= list.size())
            list.resize(std::size_t(index) + 1);
        list[std::size_t(index)] = v;
    }
    // Only mean and sum are calculated; the others return distinct negative markers that show
    // which one was asked for.
    double listStatistic(ScriptStatistic statistic) override
    {
        double sum = 0;
        for (double v : list)
            sum += v;
        switch (statistic) {
        case ScriptStatistic::mean: statistics << "mean"; return sum / double(list.size());
        case ScriptStatistic::sum: statistics << "sum"; return sum;
        case ScriptStatistic::deviation: statistics << "deviation"; return -1;
        case ScriptStatistic::median: statistics << "median"; return -2;
        case ScriptStatistic::length: statistics << "length"; return -3;
        case ScriptStatistic::product: statistics << "product"; return -4;
        case ScriptStatistic::variance: statistics << "variance"; return -5;
        }
        return 0;
    }
    void normalizeList() override { statistics << "normalize"; }

    double constant(const QString& name) override { return constants.value(name, 0.0); }

    void insertOutput(const QString& text) override { output += text; }
};
