#pragma once

#include "NumberText.h"

#include <QString>

// The statistics of the number list that script words assign.
enum class ScriptStatistic { deviation, mean, median, length, product, sum, variance };

// Everything a running script reaches outside itself: the keypad engine's value under entry,
// the number list, the constants table and the output view. The interpreter has no other way
// out, so it runs against a fake in tests and against the real objects in the window.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // Keypad engine
    virtual double getValue() = 0;
    virtual void setValue(double value) = 0;      // also shows the value, at the latest by showProgress()
    virtual void setStoredValue(double value) = 0; // stores it and nothing else
    virtual void newEntry() = 0;
    virtual bool deg() = 0;
    virtual modeType getMode() = 0;

    // Number list
    virtual int listCount() = 0;
    virtual double listItem(int index) = 0;              // 0 <= index < listCount()
    virtual void setListItem(int index, double value) = 0; // index >= 0; at or past the end the list grows
    virtual double listStatistic(ScriptStatistic statistic) = 0; // writes its tape line
    virtual void normalizeList() = 0;

    // Constants table: the value of the row with exactly that name, 0 when there is none.
    virtual double constant(const QString& name) = 0;

    // Inserts text at the output view's insertion point.
    virtual void insertOutput(const QString& text) = 0;

    // The run pauses or ends: what it set is shown now.
    virtual void showProgress() {}
};
