#pragma once

#include "ArchivedSound.h"

#include <QDialog>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ColorWell;
class KavelSkinController;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// What the item, tab and skin sheets share: the sheet window (named after the skin's interface
// file), the dock's library folders, the sound pop-up, the font field and the shared panels.
class KavelPrefsSheet : public QObject
{
    Q_OBJECT
public:
    ~KavelPrefsSheet() override;

    // The sheet window; the sheet controller owns it.
    QDialog* getWindow() const { return m_window; }
    KavelSkinController* skinController() const { return m_skinController; }

    // ~/Library/KavelDock/<name>: "Icons", "Sounds", "Backgrounds".
    static QString libraryFolder(const QString& name);
    // The localized sound choices, in pop-up order.
    static QString soundNone();
    static QString soundDefault();
    static QString soundCustom();

    // A sheet's side button (Colors…, Set Font…): the localized title, never the Return key's.
    static QPushButton* sheetButton(const QString& key, QWidget* parent, const QString& name = QString());

    // The text a font field shows: family and size.
    static QString fontDescription(const QFont& font);
    static void showFont(QLineEdit* field, const QFont& font);

protected:
    KavelPrefsSheet(KavelSkinController* skinController, const QString& interfaceName);

    // Fills the pop-up with "None", "Default", "Custom".
    static void fillSoundPopup(QComboBox* popup);
    // A background row: the well (whose click now opens the shared colour panel, which stays
    // beside the sheet, instead of a dialog of its own), then "Colors…" and "Pattern…".
    QHBoxLayout* backgroundRow(ColorWell* well, const std::function<void()>& showColors,
                               const std::function<void()>& choosePattern);
    // Asks the sound picker for a sound of the Sounds folder (or anywhere); nothing when cancelled
    // or when the file cannot be a sound. current only selects among the sounds found.
    std::optional<ArchivedSound> chooseSound(const QString& current);
    // Shows the shared font panel for this sheet with the font; its changes call changeFont.
    void showFontPanel(const QFont& font);
    // Orders the colour and font panels out when they show, and lets go of them.
    void orderOutPanels();
    // Orders the sheet out and ends it.
    void endSheet(int returnCode);
    // An alert sheet on this sheet; the handler runs with the button chosen.
    void askOnSheet(const QString& message, const QString& alternate, std::function<void(int)> handler);

    virtual void changeFont() {}

    QPointer<KavelSkinController> m_skinController;
    QPointer<QDialog> m_window;
};
