#pragma once

#include "KeypadFixture.h"
#include "ListManager.h"
#include "ListPanel.h"
#include "TapeManager.h"
#include "TapeTextView.h"
#include "TapeView.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

// A number list in its panel, over a tape shown in a text view, without the keypad.
class ListFixture : public ::testing::Test {
protected:
    ListFixture()
        : tapeView(new TapeTextView(&window))
        , message(new QLineEdit(&window))
        , sci(new QCheckBox("Sci", &window))
        , shownTape(&tape, tapeView, &window, message)
        , listPanel(new ListPanel(&list, nullptr, &window))
        , view(listPanel->tableView())
    {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{tapeView, message, sci, listPanel})
            layout->addWidget(w);
        list.setTape(&tape);
        window.resize(320, 600);
        window.show();
        tape.clear();
        tapeStart = int(tape.text().size());
    }
    ~ListFixture() override { delete listPanel; }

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
    // The number mode as the keypad tells it (tags 1 dec, 2 hex, 3 oct, 4 bin), with the Sci box's state.
    void setMode(int tag)
    {
        m_tag = tag;
        redraw();
    }
    void redraw() { list.updateMode(modeForTag(m_tag), sci->isChecked()); }
    void selectRow(int row) { view->selectRow(row); }
    // Everything written to the tape since the fixture was made (or the last takeTape()).
    QString takeTape()
    {
        const QString all = tape.text();
        const QString added = all.mid(tapeStart);
        tapeStart = int(all.size());
        return added;
    }

    QWidget window;
    TapeManager tape;
    ListManager list;
    TapeTextView* tapeView;
    QLineEdit* message;
    QCheckBox* sci;
    TapeView shownTape;
    ListPanel* listPanel;
    QTableView* view;
    int m_tag = 1;
    // Checks every change of the model against Qt's rules for models.
    QAbstractItemModelTester modelTester{&list, QAbstractItemModelTester::FailureReportingMode::Fatal};
    int tapeStart = 0;
};

// The keypad window with the real number list in place of the fake one.
class KeypadListFixture : public KeypadFixture {
protected:
    void SetUp() override
    {
        KeypadFixture::SetUp();
        numbers = std::make_unique<ListManager>();
        numbers->setCommandGatherer(engine);
        numbers->setTape(window->tapeManager());
        engine->setList(numbers.get());
    }
    void TearDown() override
    {
        engine->setList(nullptr);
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
