#pragma once

#include "Constants.h"
#include "ConstantsWindow.h"
#include "Conversions.h"
#include "KeypadFixture.h"
#include "LibraryPaths.h"
#include "PropertyList.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <type_traits>

// A keypad beside a real constants or conversions table and its window: the starter table in a
// temporary resources folder, the user's copy in the Library of a fresh HOME.
template <class Table>
class TableFixture : public KeypadFixture {
protected:
    static constexpr bool isConstants = std::is_same_v<Table, Constants>;

    void SetUp() override
    {
        KeypadFixture::SetUp();
        TestEnvironment::freshHome();
    }

    void TearDown() override
    {
        tableWindow.reset();
        table.reset();
        KeypadFixture::TearDown();
    }

    static QString fileName() { return isConstants ? "Constants.plist" : "Conversions.plist"; }
    QString shippedPath() const { return QDir(resources.path()).filePath(fileName()); }
    static QString userPath() { return LibraryPaths::applicationSupport("Tallyo") + "/" + fileName(); }

    // Ships a starter table with these contents and opens it.
    void openWith(const QVariant& contents)
    {
        ASSERT_TRUE(PropertyList::write(contents, shippedPath()));
        open();
    }

    void openShipped()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(SUITE_PRODUCTS_DIR "/Tallyo.app/Contents/Resources/") + fileName(),
                                shippedPath()));
        open();
    }

    void open()
    {
        table = std::make_unique<Table>(resources.path());
        table->setCommandGatherer(engine);
        // Only the constants table hears of mode changes from the keypad.
        if constexpr (isConstants) {
            engine->setConstants(table.get());
        }
        tableWindow = std::make_unique<ConstantsWindow>(table.get());
        tableWindow->setAlert([this](QWidget*, const QString& title, const QString& text) {
            alerts << title + ": " + text;
        });
        tableWindow->show();
    }

    // Opens the cell's editor with F2 and types into it; Return unless the edit is left open.
    void typeIntoCell(int row, int column, const QString& text, bool finish = true)
    {
        QTableView* view = tableWindow->tableView();
        const QModelIndex index = table->index(row, column);
        view->setCurrentIndex(index);
        QTest::keyClick(view, Qt::Key_F2);
        QWidget* editor = view->indexWidget(index);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        if (finish) {
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents(); // the delegate commits from a queued call
        }
    }

    QTemporaryDir resources;
    std::unique_ptr<Table> table;
    std::unique_ptr<ConstantsWindow> tableWindow;
    QStringList alerts;
};
