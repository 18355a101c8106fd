#pragma once

#include "KeypadFixture.h"
#include "ListManager.h"
#include "RadioMatrix.h"
#include "TapeManager.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

// A number list over a real tape, mode matrix, scientific check box and table view, without the keypad.
class ListFixture : public ::testing::Test {
protected:
    ListFixture()
        : tapeView(new QPlainTextEdit(&window))
        , message(new QLineEdit(&window))
        , display(new QLineEdit(&window))
        , modes(new RadioMatrix(RadioMatrix::Direction::Vertical, &window))
        , sci(new QCheckBox("Sci", &window))
        , view(new QTableView(&window))
        , tape(tapeView, &window, message)
    {
        for (int tag = 1; tag <= 4; ++tag)
            modes->addCell(QString("mode %1").arg(tag), tag);
        modes->selectCellWithTag(1);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{tapeView, message, display, modes, sci, view})
            layout->addWidget(w);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        list.setOutlets({view, display, nullptr, &tape, modes, sci});
        window.resize(320, 600);
        window.show();
        tape.clear();
        tapeStart = int(tape.text().size());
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
    void setMode(int tag)
    {
        modes->selectCellWithTag(tag);
        list.updateMode();
    }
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
    QPlainTextEdit* tapeView;
    QLineEdit* message;
    QLineEdit* display;
    RadioMatrix* modes;
    QCheckBox* sci;
    QTableView* view;
    TapeManager tape;
    ListManager list;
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
        CommandGathererOutlets outlets = engine->outlets();
        numbers = std::make_unique<ListManager>();
        numbers->setOutlets({nullptr, outlets.textBox, engine, window->tapeManager(), outlets.modeMatrix,
                             outlets.scientific});
        outlets.list = numbers.get();
        engine->setOutlets(outlets);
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
