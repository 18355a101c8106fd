#pragma once

#include "CommandGatherer.h"

#include <QHash>
#include <QWidget>

class QFrame;
class QGridLayout;
class QPlainTextEdit;
class QPushButton;
class TapeManager;

// The calculator's main window: display, lights, keys, mode selectors and the tape beside it.
// It creates the keypad engine and the tape and connects every control to them.
class KeypadWindow : public QWidget {
    Q_OBJECT
public:
    explicit KeypadWindow(QWidget* parent = nullptr);

    CommandGatherer* engine() const { return m_engine; }
    TapeManager* tapeManager() const { return m_tape; }
    const CommandGathererOutlets& outlets() const { return m_engine->outlets(); }

    // The key that sends an action, by its title ("7", "+", "sin", "M+", ...).
    QPushButton* key(const QString& title) const { return m_keys.value(title); }
    QPlainTextEdit* tapeView() const { return m_tapeView; }
    QLineEdit* messageBox() const { return m_messageBox; }
    QFrame* textBack() const { return m_textBack; }
    QWidget* tapePanel() const { return m_tapePanel; }
    QWidget* scientificPanel() const { return m_scientificPanel; }
    QPushButton* growShrinkButton() const { return m_growShrink; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* addKey(QGridLayout* grid, const QString& title, int row, int column, void (CommandGatherer::*action)(),
                        int rowSpan = 1, int columnSpan = 1);
    QWidget* buildDisplay();
    QWidget* buildLights();
    QWidget* buildKeypad();
    QWidget* buildScientificPanel();
    QWidget* buildTapePanel();

    CommandGatherer* m_engine;
    TapeManager* m_tape = nullptr;
    CommandGathererOutlets m_outlets;
    QHash<QString, QPushButton*> m_keys;
    QPlainTextEdit* m_tapeView = nullptr;
    QLineEdit* m_messageBox = nullptr;
    QFrame* m_textBack = nullptr;
    QWidget* m_tapePanel = nullptr;
    QWidget* m_scientificPanel = nullptr;
    QPushButton* m_growShrink = nullptr;
};
