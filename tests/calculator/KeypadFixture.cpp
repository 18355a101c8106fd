/*
 * Turns a string of key names into presses on a real KeypadWindow and reads back what they did.
 * SetUp() builds the window and plugs in the fakes, press() splits a sequence, and press1() finds
 * the control for each name and operates it. display(), indicator() and takeTape() then report the
 * outcome. The engine pointer is taken from the window, so it is usable only between SetUp() and
 * TearDown().
 */
#include "KeypadFixture.h"

#include "PullDownButton.h"
#include "RadioMatrix.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

void KeypadFixture::SetUp()
{
    // The digits setting is not held by the window, so it is reset here and again in TearDown() to
    // keep tests independent.
    setDigits(0);
    window = std::make_unique<KeypadWindow>();
    engine = window->engine();
    engine->setList(&list);
    engine->setRecorder(&recorder);
    engine->setConstants(&constants);
    // Drops the calls the list received while being connected, so a test sees just those its own
    // keys cause.
    list.calls.clear();
    window->show();
    tapeStart = int(window->tapeManager()->text().size());
}

void KeypadFixture::TearDown()
{
    // The window goes first, while the fakes its engine was given still exist.
    window.reset();
    setDigits(0);
}

QString KeypadFixture::display() const
{
    return window->controls().textBox->text();
}

QString KeypadFixture::indicator() const
{
    return window->controls().text->text();
}

QString KeypadFixture::takeTape()
{
    const QString all = window->tapeManager()->text();
    // With tapeStart at 11 and 20 characters on the tape, this returns the last 9 and moves the
    // mark to 20; a second call at once returns an empty string.
    const QString added = all.mid(tapeStart);
    tapeStart = int(all.size());
    return added;
}

void KeypadFixture::press(const QString& sequence)
{
    for (const QString& key : sequence.split(' ', Qt::SkipEmptyParts))
        press1(key);
}

// Keys are clicked where the window has a button for them, so the connections are tested too.
void KeypadFixture::press1(const QString& key)
{
    const KeypadControls& o = window->controls();
    // Clicked near the left edge: a check box or radio cell only reacts on its indicator and title.
    auto click = [](QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    };
    auto clickKey = [&](const QString& title) {
        QPushButton* button = window->key(title);
        ASSERT_NE(button, nullptr) << title.toStdString();
        // Letter keys are disabled outside hexadecimal and binary mode; their actions still check the mode.
        if (button->isEnabled())
            QTest::mouseClick(button, Qt::LeftButton);
        else
            button->click();
    };
    static const QHash<QString, QString> titles = {
        {"clear", "C"}, {"±", "±"}, {"/", "÷"}, {"x", "x"}, {"-", "-"}, {"+", "+"}, {"=", "="}, {".", "."},
        {"round", "Rnd"}, {"pi", "π"}, {"e", "e"}, {"pi2", "π/2"}, {"sqr", "x²"}, {"sqrt", "√x"},
        {"sin", "sin"}, {"cos", "cos"}, {"tan", "tan"}, {"csc", "csc"}, {"sec", "sec"}, {"cot", "cot"},
        {"ln", "ln"}, {"log", "log"}, {"^", "x^y"}, {"rt", "y√x"}, {"EE", "EE"}, {"etox", "e^x"},
        {"Cm", "Cm"}, {"Pr", "Pr"}, {"Log", "Log"}, {"recip", "1/x"}, {"abs", "|x|"}, {"fact", "n!"},
        {"rnd", "?"}, {"inv", "Inv"}, {"hyp", "Hyp"},
    };
    static const QHash<QString, int> modes = {{"dec", 1}, {"hex", 2}, {"oct", 3}, {"bin", 4}};

    if (key.size() == 1 && key.at(0).isDigit()) {
        clickKey(key);
    } else if (key.size() == 1 && key.at(0) >= 'A' && key.at(0) <= 'F') {
        // A capital C is the hexadecimal digit, which is why the C key goes by the name "clear".
        clickKey(QString("key") + key);
    } else if (titles.contains(key)) {
        clickKey(titles.value(key));
    } else if (modes.contains(key)) {
        click(o.modeMatrix->cellWithTag(modes.value(key)));
    } else if (key == "rad" || key == "deg") {
        click(o.trigMode->cellWithTag(key == "deg" ? 1 : 0));
    } else if (key == "sci") {
        click(o.scientific);
    } else if (key == "list") {
        click(o.listMode);
    } else if (key == "rec") {
        engine->setRecording(!engine->isRecording());
    } else if (key.size() == 3 && key.startsWith('M')) {
        // "M+2": choose memory 2 from the M+ menu; likewise M-, MR (R), MC (C).
        static const QString kinds = "+-RC";
        // The position in kinds is the menu index: "MR3" gives menu 2, item 3. A sign not listed
        // gives -1 and fails below.
        const int menu = int(kinds.indexOf(key.at(1)));
        ASSERT_GE(menu, 0) << key.toStdString();
        o.memoryMenus[menu]->selectItem(key.at(2).digitValue());
    } else {
        FAIL() << "unknown key " << key.toStdString();
    }
}
