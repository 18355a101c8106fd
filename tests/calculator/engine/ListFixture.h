#pragma once

#include "KeypadFixture.h"
#include "ListManager.h"
#include "TapeManager.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

// A number list over a tape, without the keypad.
class ListFixture : public ::testing::Test {
protected:
    ListFixture()
    {
        list.setTape(&tape);
        tape.clear();
        tapeStart = tape.text().size();
    }

    // Fills an empty list; items get the references 1, 2, ...
    void fill(const std::vector<double>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            list.set(qint64(i), values[i]);
    }
    std::vector<double> values() const
    {
        std::vector<double> v;
        for (const OrderedNumber& n : list.records())
            v.push_back(n.numberValue());
        return v;
    }
    std::vector<int> references() const
    {
        std::vector<int> r;
        for (const OrderedNumber& n : list.records())
            r.push_back(n.refNumber());
        return r;
    }
    // What a cell shows.
    QString cell(int row, int column) const { return list.data(list.index(row, column)).toString(); }
    // The number mode the keypad tells the list: tags 1 dec, 2 hex, 3 oct, 4 bin.
    void setMode(int tag, bool sci = false) { list.updateMode(modeForTag(tag), sci); }
    // Everything written to the tape since the fixture was made (or the last takeTape()).
    QString takeTape()
    {
        const QString added = tape.text().mid(tapeStart);
        tapeStart = tape.text().size();
        return added;
    }

    TapeManager tape;
    ListManager list;
    // Checks every change of the model against Qt's rules for models.
    QAbstractItemModelTester modelTester{&list, QAbstractItemModelTester::FailureReportingMode::Fatal};
    qsizetype tapeStart = 0;
};

// The keypad engine with the real number list in place of the fake one.
class KeypadListFixture : public KeypadFixture {
protected:
    void SetUp() override
    {
        KeypadFixture::SetUp();
        numbers = std::make_unique<ListManager>();
        numbers->setCommandGatherer(engine);
        numbers->setTape(&tape);
        engine->setList(numbers.get());
    }
    void TearDown() override
    {
        KeypadFixture::TearDown();
        numbers.reset();
    }

    void fill(const std::vector<double>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            numbers->set(qint64(i), values[i]);
    }
    QStringList texts() const
    {
        QStringList t;
        for (const OrderedNumber& n : numbers->records())
            t << n.string();
        return t;
    }

    std::unique_ptr<ListManager> numbers;
};
