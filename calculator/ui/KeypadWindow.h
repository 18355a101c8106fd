#pragma once

#include "CommandGatherer.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QWidget>
#include <array>

class Drawer;
class PullDownButton;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class RadioMatrix;
class TapeManager;
class TapeTextView;
class TapeView;

// The keypad window's controls that show the engine's state.
struct KeypadControls {
    QPushButton* hypButton = nullptr;
    QPushButton* invButton = nullptr;
    QLineEdit* textBox = nullptr;        // the display
    QCheckBox* listMode = nullptr;
    RadioMatrix* modeMatrix = nullptr;   // tags 1 dec, 2 hex, 3 oct, 4 bin
    RadioMatrix* trigMode = nullptr;     // tags 0 radians, 1 degrees
    QCheckBox* scientific = nullptr;
    QLineEdit* text = nullptr;           // the pending operator
    QLineEdit* message = nullptr;        // the tape's last line
    std::array<QPushButton*, 6> letterButtons{};  // keys A to F
    std::array<PullDownButton*, 4> memoryMenus{}; // "M+", "M-", "MR", "MC"
    QLabel* lightList = nullptr;
    QLabel* lightMode = nullptr;
    QLabel* lightSci = nullptr;
    QLabel* lightTrig = nullptr;
    QLabel* lightInv = nullptr;
    QLabel* lightHyp = nullptr;
};

// The calculator's main window: a menu bar over a content view with the display, the lights, the
// keys and the mode selectors, laid out at fixed positions; the tape sits in the right drawer.
// It creates the keypad engine and the tape, shows their state and sends them every key.
class KeypadWindow : public QWidget {
    Q_OBJECT
public:
    explicit KeypadWindow(QWidget* parent = nullptr);

    CommandGatherer* engine() const { return m_engine; }
    TapeManager* tapeManager() const { return m_tape; }
    // Shows the tape in its drawer and prints and saves it.
    TapeView* tapeActions() const { return m_tapeActions; }
    const KeypadControls& controls() const { return m_controls; }

    // The lights' colours, on and off.
    void setLightColors(const QColor& on, const QColor& off);
    // Colours and labels the lights after the engine's switches.
    void updateLights();

    // The key that sends an action, by its title ("7", "+", "sin", "Inv", ...); the letter keys,
    // whose titles change with the mode, are "keyA" to "keyF".
    QPushButton* key(const QString& title) const { return m_keys.value(title); }

    // The content view, which also shows the window colour; its size is the layout's.
    QWidget* contentView() const { return m_content; }
    QSize contentSize() const;
    // Controls that lie beyond the given width are hidden, so the compact layout shows none of
    // the wide one's.
    void setContentSize(const QSize& size);

    QFrame* textBack() const { return m_textBack; }
    QLineEdit* messageBox() const { return m_messageBox; }
    // The view the layout switch moves: the pending operator and the layout button.
    QWidget* button() const { return m_button; }
    QPushButton* growShrinkButton() const { return m_growShrink; }

    Drawer* leftDrawer() const { return m_leftDrawer; }
    Drawer* rightDrawer() const { return m_rightDrawer; }
    TapeTextView* tapeView() const { return m_tapeView; }
    QWidget* tapePanel() const;

    QMenuBar* menuBar() const { return m_menuBar; }
    QMenu* viewMenu() const { return m_viewMenu; }
    QAction* preferencesAction() const { return m_preferencesAction; }
    QAction* quitAction() const { return m_quitAction; }
    QAction* copyAction() const { return m_copyAction; }
    QAction* growShrinkAction() const { return m_growShrinkAction; }
    QAction* tapeAction() const { return m_tapeAction; }
    // The switches again, as menu items, so that the compact layout reaches them too.
    QAction* listModeAction() const { return m_listModeAction; }
    QAction* scientificAction() const { return m_scientificAction; }
    QAction* degreesAction() const { return m_degreesAction; }
    QAction* radiansAction() const { return m_radiansAction; }

public slots:
    // Copies the display's text.
    void copyNum();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addKey(const QString& title, const QRect& frame, void (CommandGatherer::*action)());
    void buildDisplayPlaces();
    void buildDisplayFields();
    void buildLights();
    void buildCompactKeys();
    void buildWideKeys();
    void buildSwitches();
    void buildTape();
    void buildMenus();
    void bindEngine();
    void takeKeyboardBack();
    void showMode();
    void showSwitches();
    void updateMem();

    CommandGatherer* m_engine;
    TapeManager* m_tape = nullptr;
    TapeView* m_tapeActions = nullptr;
    KeypadControls m_controls;
    QColor m_onC;
    QColor m_offC;
    QHash<QString, QPushButton*> m_keys;
    QWidget* m_content = nullptr;
    QList<QWidget*> m_wideOnly;
    QFrame* m_textBack = nullptr;
    QLineEdit* m_messageBox = nullptr;
    QWidget* m_button = nullptr;
    QPushButton* m_growShrink = nullptr;
    Drawer* m_leftDrawer = nullptr;
    Drawer* m_rightDrawer = nullptr;
    TapeTextView* m_tapeView = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_viewMenu = nullptr;
    QAction* m_preferencesAction = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_growShrinkAction = nullptr;
    QAction* m_tapeAction = nullptr;
    QAction* m_listModeAction = nullptr;
    QAction* m_scientificAction = nullptr;
    QAction* m_degreesAction = nullptr;
    QAction* m_radiansAction = nullptr;
};
