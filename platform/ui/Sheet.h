#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QMessageBox;
class QWidget;

// Window-modal dialogs attached to a document window ("sheets"). A window shows one sheet at a
// time: a sheet begun while another is up on the same window waits until that one has ended.
// Nothing here blocks: the end handler runs when the sheet ends. Main thread only.
class Sheet
{
public:
    // What an alert sheet's end handler receives, by the button chosen.
    enum AlertReturn { DefaultReturn = 1, AlternateReturn = 0, OtherReturn = -1 };
    using EndHandler = std::function<void(int returnCode)>;

    // Shows the dialog as a sheet on window (at once, or when the window's current sheet ends).
    // The dialog stays its owner's: ending the sheet hides it and runs didEnd with the code.
    static void beginSheet(QDialog* sheet, QWidget* window, EndHandler didEnd = {});
    // Ends a sheet that is up (or forgets one that waits); its end handler runs with the code.
    static void endSheet(QDialog* sheet, int returnCode = 0);

    // An alert sheet: a title, a message and up to three buttons (empty titles are left out;
    // with no default title the button is "OK"). The default button is the Return key's, the
    // alternate one the Escape key's. The alert deletes itself when it has ended.
    static QMessageBox* beginAlertSheet(const QString& title, const QString& defaultButton,
                                        const QString& alternateButton, const QString& otherButton,
                                        QWidget* window, EndHandler didEnd, const QString& message);

    // Where a sheet of that (frame) size goes on a window: at the top of its content, centred
    // across; one that would not fit inside the window is centred on it as a dialog. Given the
    // screen's area, the sheet is kept inside it (a window at a screen edge).
    static QPoint placement(const QSize& sheet, const QRect& windowFrame, int contentTop, const QRect& screenArea = QRect());

    // A sheet that makes its window grow while it is up, when the window is too small to hold it
    // below its title (up to the window's maximum size); the window gets its size back when the
    // sheet ends. The window's own signals stay quiet meanwhile: the room lent is no change of it.
    static void setGrowsWindow(QDialog* sheet, bool grows = true);
    // Moves the window a sheet is up on sideways, the sheet with it, to make room beside them (a
    // panel serving the sheet): lent as the room above is, and given back when the sheet ends.
    // False when the dialog is no sheet up on a window.
    static bool shiftWindow(QDialog* sheet, int dx);
    // The frame a window gets for a sheet of that (frame) size: wide enough, and tall enough below
    // its content's top; moved back inside the screen's area where growing took it out (its left
    // and top edges win when it cannot fit).
    static QRect grownFrame(const QSize& sheet, const QRect& windowFrame, int contentTop, const QRect& screenArea = QRect());

    // The sheet up on the window, nullptr when none.
    static QDialog* attachedSheet(QWidget* window);
    // How many sheets wait behind it.
    static int waitingSheets(QWidget* window);

    // The button titles of an alert sheet, default first; answering one ends the alert as a
    // click on it would. False when the alert has no such button.
    static QStringList alertButtons(QDialog* alert);
    static bool answerAlert(QDialog* alert, const QString& buttonTitle);
};
