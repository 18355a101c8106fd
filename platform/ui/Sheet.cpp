#include "Sheet.h"

#include "ScreenGeometry.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

struct PendingSheet
{
    QPointer<QDialog> dialog;
    Sheet::EndHandler didEnd;
};

// The room a sheet has made its window grow by, given back when the sheet ends.
struct Loan
{
    const QObject* sheet = nullptr;
    QSize size;       // the window's own size
    QPoint origin;    // its frame's place before
    QList<QRect> lent; // the frames it had for the sheet
};

// After the room is given back: the window manager may still answer the sizes asked for before.
struct GivenBack
{
    bool answering = false;
    QList<QRect> lent; // the frames the window had for the sheet
    QRect own;         // and its own again

    // An answer can join the size asked for in one request with the place asked for in another
    // (Qt reads a window's place when the answer comes, not from it): it is about the loan when
    // both are ones the window had for the sheet or has again.
    bool isAbout(const QRect& frame) const
    {
        const bool sized = frame.size() == own.size()
                           || std::any_of(lent.cbegin(), lent.cend(), [&](const QRect& r) { return r.size() == frame.size(); });
        const bool placed = frame.topLeft() == own.topLeft()
                            || std::any_of(lent.cbegin(), lent.cend(), [&](const QRect& r) { return r.topLeft() == frame.topLeft(); });
        return sized && placed;
    }
};

struct WindowSheets
{
    PendingSheet current;
    QList<PendingSheet> waiting;
    Loan loan;
    GivenBack givenBack;
};

QHash<QWidget*, WindowSheets>& sheetsByWindow()
{
    static QHash<QWidget*, WindowSheets> table;
    return table;
}

const char* const kAlertReturnProperty = "sheetAlertReturn";
const char* const kWatchedProperty = "sheetWatched";
const char* const kWindowWatchedProperty = "sheetWindowWatched";
const char* const kGrowsWindowProperty = "sheetGrowsWindow";
const char* const kFrameWatchedProperty = "sheetFrameWatched";
const char* const kFittedProperty = "sheetFittedFrame";
const char* const kLoanWatchedProperty = "sheetLoanWatched";

QWidget* windowShowing(QDialog* dialog, bool* isCurrent);

// Escape in a sheet, and closing its window (the window manager's close button), are its Cancel
// button, whose owner puts back what the sheet changed at once; the dialog's own handling would
// only hide it. A sheet without such a button keeps the dialog's.
class EscapeIsCancel final : public QObject
{
public:
    using QObject::QObject;

    static QAbstractButton* cancelButton(QDialog* dialog)
    {
        for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
            if (box->window() != dialog)
                continue;
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QDialogButtonBox::RejectRole && button->isVisible())
                    return button;
            }
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool escape = event->type() == QEvent::KeyPress
                            && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel);
        if (!escape && event->type() != QEvent::Close)
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        QAbstractButton* cancel = dialog ? cancelButton(dialog) : nullptr;
        if (!cancel)
            return false;
        // A sheet that cannot be cancelled now stays; one that can is ended by its Cancel.
        if (escape)
            event->accept();
        else
            event->ignore();
        if (cancel->isEnabled())
            cancel->click();
        return true;
    }
};

// No wider than its window where its controls allow: a sheet hangs from the window's top. Its
// frame, once it has one, counts too.
void fitWidth(QDialog* dialog, const QWidget* window)
{
    const int frame = dialog->isVisible() ? ScreenGeometry::outerFrame(dialog).width() - dialog->width() : 0;
    const int room = ScreenGeometry::outerFrame(window).width() - frame;
    if (dialog->width() <= room)
        return;
    const int least = std::max(dialog->minimumSizeHint().width(), dialog->minimumWidth());
    const int width = std::max(least, room);
    if (width >= dialog->width())
        return;
    const int height = dialog->hasHeightForWidth() ? dialog->heightForWidth(width) : dialog->height();
    dialog->resize(width, std::max(height, dialog->minimumSizeHint().height()));
}

// Signals of the window stay blocked while it is sized for a sheet: its owner would take the
// borrowed size for one the user gave it.
void setWindowFrame(QWidget* window, const QSize& size, const QPoint& frameOrigin)
{
    const QSignalBlocker quiet(window);
    window->resize(size);
    window->move(frameOrigin);
}

// A window manager answers a window's new size and place some time later, and may answer one
// asked for before the last: the window's signals stay quiet for every answer that is about
// the room lent to a sheet, while the sheet is up and after, until the window is its own again
// or is changed otherwise.
class LoanWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Move && event->type() != QEvent::Resize)
            return false;
        auto* window = static_cast<QWidget*>(watched);
        auto it = sheetsByWindow().find(window);
        if (it == sheetsByWindow().end())
            return false;
        bool lent = it->loan.sheet != nullptr;
        GivenBack& back = it->givenBack;
        const bool wasAnswering = back.answering;
        if (!lent && back.answering) {
            const QRect now = ScreenGeometry::outerFrame(window);
            lent = back.isAbout(now);
            back.answering = lent && now != back.own;
        }
        // The last answer is in: the window's record goes with its last sheet.
        if (wasAnswering && !back.answering && !it->current.dialog && it->waiting.isEmpty())
            sheetsByWindow().erase(it);
        if (lent && !window->signalsBlocked()) {
            window->blockSignals(true);
            QMetaObject::invokeMethod(window, [window]() { window->blockSignals(false); }, Qt::QueuedConnection);
        }
        return false;
    }
};

// The frame the window is to have: while answers about a loan still come, its own one.
QRect ownFrame(QWidget* window)
{
    const auto it = sheetsByWindow().constFind(window);
    return it != sheetsByWindow().cend() && it->givenBack.answering ? it->givenBack.own : ScreenGeometry::outerFrame(window);
}

// The loan is taken before the window first changes for its sheet; it counts from there.
Loan& loanFor(QDialog* dialog, QWidget* window)
{
    static LoanWatch* watch = new LoanWatch;
    WindowSheets& sheets = sheetsByWindow()[window];
    if (!sheets.loan.sheet) {
        // Answers about an earlier loan may still come after this one.
        const QList<QRect> earlier = sheets.givenBack.answering ? sheets.givenBack.lent : QList<QRect>();
        const QRect own = ownFrame(window);
        const QSize decoration = ScreenGeometry::outerFrame(window).size() - window->size();
        sheets.loan = {dialog, own.size() - decoration, own.topLeft(), earlier};
        sheets.givenBack = {};
        // Installed once: installing again would only move it to the front.
        if (!window->property(kLoanWatchedProperty).toBool()) {
            window->setProperty(kLoanWatchedProperty, true);
            window->installEventFilter(watch);
        }
    }
    return sheets.loan;
}

void growFor(QDialog* dialog, QWidget* window, const QRect& area)
{
    if (!dialog->property(kGrowsWindowProperty).toBool())
        return;
    const QRect frame = ownFrame(window);
    const QSize decoration = ScreenGeometry::outerFrame(window).size() - window->size();
    const QSize sheet = dialog->isVisible() ? ScreenGeometry::outerFrame(dialog).size() : dialog->size();
    QRect grown = Sheet::grownFrame(sheet, frame, window->geometry().top(), area);
    grown.setSize(grown.size().boundedTo(window->maximumSize() + decoration).expandedTo(frame.size()));
    if (grown == frame)
        return;
    Loan& loan = loanFor(dialog, window);
    setWindowFrame(window, grown.size() - decoration, grown.topLeft());
    loan.lent.append(ScreenGeometry::outerFrame(window));
}

// The window takes its size and place back.
void giveBack(QWidget* window)
{
    auto it = sheetsByWindow().find(window);
    if (it == sheetsByWindow().end() || !it->loan.sheet)
        return;
    const Loan loan = std::exchange(it->loan, {});
    setWindowFrame(window, loan.size, loan.origin);
    it = sheetsByWindow().find(window);
    if (it != sheetsByWindow().end())
        it->givenBack = {true, loan.lent, ScreenGeometry::outerFrame(window)};
}

// Fitted to its window (the window grown for it where it may), and placed, by its frame as it is.
void settle(QDialog* dialog, QWidget* window)
{
    static bool settling = false;
    if (settling)
        return;
    settling = true;
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    fitWidth(dialog, window);
    growFor(dialog, window, area);
    const QPoint settled = Sheet::placement(ScreenGeometry::outerFrame(dialog).size(), ScreenGeometry::outerFrame(window), window->geometry().top(), area);
    if (settled != ScreenGeometry::outerFrame(dialog).topLeft())
        dialog->move(settled);
    dialog->setProperty(kFittedProperty, ScreenGeometry::outerFrame(dialog).size());
    settling = false;
}

// A window manager frames a sheet some time after it shows: the sheet is fitted and placed again
// once its frame is known, or whenever its frame's size changes.
class FrameWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Move && event->type() != QEvent::Resize)
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isVisible() || dialog->property(kFittedProperty).toSize() == ScreenGeometry::outerFrame(dialog).size())
            return false;
        bool isCurrent = false;
        if (QWidget* window = windowShowing(dialog, &isCurrent); window && isCurrent)
            settle(dialog, window);
        return false;
    }
};

QObject* frameWatch()
{
    static FrameWatch* watch = new FrameWatch;
    return watch;
}

void present(QWidget* window, const PendingSheet& pending)
{
    QDialog* dialog = pending.dialog;
    WindowSheets& sheets = sheetsByWindow()[window];
    sheets.current = pending;
    if (dialog->parentWidget() != window) {
        const Qt::WindowFlags flags = dialog->windowFlags();
        dialog->setParent(window);
        dialog->setWindowFlags(flags | Qt::Sheet | Qt::Dialog);
    }
    dialog->setWindowModality(Qt::WindowModal);
    if (!dialog->property(kWatchedProperty).toBool()) {
        // A dialog that closes itself (Escape, its own buttons) ends its sheet too.
        dialog->setProperty(kWatchedProperty, true);
        // An alert has its own Escape button.
        if (!qobject_cast<QMessageBox*>(dialog))
            dialog->installEventFilter(new EscapeIsCancel(dialog));
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog](int code) {
            bool isCurrent = false;
            if (windowShowing(dialog, &isCurrent))
                Sheet::endSheet(dialog, code);
        });
        // A sheet deleted while up gives its window's room back all the same.
        const QObject* gone = dialog;
        QObject::connect(dialog, &QObject::destroyed, [gone]() {
            for (auto it = sheetsByWindow().begin(); it != sheetsByWindow().end(); ++it) {
                if (it->loan.sheet == gone) {
                    giveBack(it.key());
                    return;
                }
            }
        });
    }
    if (!dialog->property(kFrameWatchedProperty).toBool()) {
        dialog->setProperty(kFrameWatchedProperty, true);
        dialog->installEventFilter(frameWatch());
    }
    dialog->ensurePolished();
    dialog->adjustSize();
    fitWidth(dialog, window);
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    growFor(dialog, window, area);
    dialog->move(Sheet::placement(dialog->size(), ScreenGeometry::outerFrame(window), window->geometry().top(), area));
    dialog->show();
    // Showing can still settle its size (and a frame may come with it): fitted and placed again
    // by what it is.
    settle(dialog, window);
    dialog->raise();
    dialog->activateWindow();
}

void showNext(QWidget* window)
{
    auto it = sheetsByWindow().find(window);
    if (it == sheetsByWindow().end())
        return;
    // An end handler may have begun a sheet of its own; it is up now.
    if (it->current.dialog)
        return;
    while (!it->waiting.isEmpty()) {
        PendingSheet next = it->waiting.takeFirst();
        if (next.dialog) {
            present(window, next);
            return;
        }
    }
    // Answers about the room lent may still be on their way: the record stays to know them.
    if (!it->givenBack.answering)
        sheetsByWindow().erase(it);
}

QWidget* windowShowing(QDialog* dialog, bool* isCurrent)
{
    for (auto it = sheetsByWindow().begin(); it != sheetsByWindow().end(); ++it) {
        if (it->current.dialog == dialog) {
            *isCurrent = true;
            return it.key();
        }
        for (const PendingSheet& waiting : std::as_const(it->waiting)) {
            if (waiting.dialog == dialog) {
                *isCurrent = false;
                return it.key();
            }
        }
    }
    return nullptr;
}

} // namespace

void Sheet::setGrowsWindow(QDialog* sheet, bool grows)
{
    if (sheet)
        sheet->setProperty(kGrowsWindowProperty, grows);
}

bool Sheet::shiftWindow(QDialog* sheet, int dx)
{
    bool isCurrent = false;
    QWidget* window = sheet ? windowShowing(sheet, &isCurrent) : nullptr;
    if (!window || !isCurrent)
        return false;
    Loan& loan = loanFor(sheet, window);
    setWindowFrame(window, window->size(), ScreenGeometry::outerFrame(window).topLeft() + QPoint(dx, 0));
    loan.lent.append(ScreenGeometry::outerFrame(window));
    sheet->move(sheet->pos() + QPoint(dx, 0));
    return true;
}

QRect Sheet::grownFrame(const QSize& sheet, const QRect& windowFrame, int contentTop, const QRect& screenArea)
{
    QRect frame = windowFrame;
    const int below = windowFrame.bottom() + 1 - contentTop;
    frame.setWidth(std::max(windowFrame.width(), sheet.width()));
    frame.setHeight(windowFrame.height() + std::max(0, sheet.height() - below));
    if (screenArea.isValid() && frame != windowFrame) {
        // Never larger than the screen's area, unless it was so already.
        frame.setWidth(std::max(windowFrame.width(), std::min(frame.width(), screenArea.width())));
        frame.setHeight(std::max(windowFrame.height(), std::min(frame.height(), screenArea.height())));
        frame.moveLeft(std::max(screenArea.left(), std::min(frame.left(), screenArea.right() + 1 - frame.width())));
        frame.moveTop(std::max(screenArea.top(), std::min(frame.top(), screenArea.bottom() + 1 - frame.height())));
    }
    return frame;
}

QPoint Sheet::placement(const QSize& sheet, const QRect& windowFrame, int contentTop, const QRect& screenArea)
{
    // The sheet drops down from the top of the window, centred, as the old platform's did; one
    // wider or taller than its window would hang over its edges and is centred on it instead.
    const int spare = windowFrame.width() - sheet.width();
    const int x = windowFrame.left() + (spare >= 0 ? spare / 2 : -((1 - spare) / 2));
    QPoint place(x, contentTop);
    if (sheet.width() > windowFrame.width() || contentTop + sheet.height() > windowFrame.bottom() + 1)
        place.setY(windowFrame.center().y() - sheet.height() / 2);
    if (screenArea.isValid()) {
        // Its left and top edges win when the sheet is larger than the screen.
        place.setX(std::max(screenArea.left(), std::min(place.x(), screenArea.right() + 1 - sheet.width())));
        place.setY(std::max(screenArea.top(), std::min(place.y(), screenArea.bottom() + 1 - sheet.height())));
    }
    return place;
}

void Sheet::beginSheet(QDialog* sheet, QWidget* window, EndHandler didEnd)
{
    if (!sheet)
        return;
    if (!window) {
        // No window to attach to: the dialog runs on its own, still without blocking.
        sheet->setWindowModality(Qt::ApplicationModal);
        QObject::connect(sheet, &QDialog::finished, sheet, [didEnd](int code) { if (didEnd) didEnd(code); },
                         Qt::SingleShotConnection);
        sheet->show();
        return;
    }
    const bool busy = sheetsByWindow().contains(window) && sheetsByWindow().value(window).current.dialog;
    // A window that goes takes its sheets' bookkeeping with it.
    if (!window->property(kWindowWatchedProperty).toBool()) {
        window->setProperty(kWindowWatchedProperty, true);
        QObject::connect(window, &QObject::destroyed, [window]() { sheetsByWindow().remove(window); });
    }
    if (busy)
        sheetsByWindow()[window].waiting.append({sheet, std::move(didEnd)});
    else
        present(window, {sheet, std::move(didEnd)});
}

void Sheet::endSheet(QDialog* sheet, int returnCode)
{
    if (!sheet)
        return;
    bool isCurrent = false;
    QWidget* window = windowShowing(sheet, &isCurrent);
    if (!window) {
        sheet->hide();
        return;
    }
    WindowSheets& sheets = sheetsByWindow()[window];
    EndHandler handler;
    if (isCurrent) {
        handler = std::move(sheets.current.didEnd);
        sheets.current = {};
    } else {
        for (int i = 0; i < sheets.waiting.size(); ++i) {
            if (sheets.waiting.at(i).dialog == sheet) {
                handler = std::move(sheets.waiting[i].didEnd);
                sheets.waiting.removeAt(i);
                break;
            }
        }
    }
    sheet->hide();
    // The window is its own size again before anyone hears of the end.
    if (isCurrent)
        giveBack(window);
    if (handler)
        handler(returnCode);
    if (isCurrent)
        showNext(window);
}

namespace {

// Room the window manager takes beside a title: icon, buttons and padding.
constexpr int kTitleBarExtras = 160;
// What an alert has beside its text: its icon and margins (at least).
constexpr int kAlertBesideText = 70;
// A short title would make the message box as narrow as its buttons; sheets read better wider.
constexpr int kAlertMinimumWidth = 340;

// Wide enough for the window manager to show the whole title. A message box lays itself out anew
// when its icon or text changes and sizes itself from its text label each time, so the width is
// kept on that label (a spacer in its layout would be dropped).
void widenAlert(QMessageBox* box, const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    int needed = std::max(kAlertMinimumWidth, QFontMetrics(font).horizontalAdvance(title) + kTitleBarExtras);
    if (const QScreen* screen = box->screen())
        needed = std::min(needed, screen->availableGeometry().width() - 40);
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setMinimumWidth(std::max(label->minimumWidth(), needed - kAlertBesideText));
    else
        box->setMinimumWidth(std::max(box->minimumWidth(), needed));
}

} // namespace

QMessageBox* Sheet::beginAlertSheet(const QString& title, const QString& defaultButton, const QString& alternateButton,
                                    const QString& otherButton, QWidget* window, EndHandler didEnd,
                                    const QString& message)
{
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);

    const auto addButton = [box](const QString& text, QMessageBox::ButtonRole role, int code) {
        QPushButton* button = box->addButton(text, role);
        button->setProperty(kAlertReturnProperty, code);
        return button;
    };
    QPushButton* defaultOne = addButton(defaultButton.isEmpty() ? QStringLiteral("OK") : defaultButton,
                                        QMessageBox::AcceptRole, DefaultReturn);
    QPushButton* alternateOne = nullptr;
    if (!alternateButton.isEmpty())
        alternateOne = addButton(alternateButton, QMessageBox::RejectRole, AlternateReturn);
    if (!otherButton.isEmpty())
        addButton(otherButton, QMessageBox::DestructiveRole, OtherReturn);
    widenAlert(box, title);
    box->setDefaultButton(defaultOne);
    box->setEscapeButton(alternateOne ? static_cast<QAbstractButton*>(alternateOne) : defaultOne);

    // The message box closes itself on a click; the sheet's end is ours to run, once.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box](QAbstractButton* button) {
        box->setProperty(kAlertReturnProperty, button->property(kAlertReturnProperty));
    });
    QObject::connect(box, &QDialog::finished, box, [box]() {
        const QVariant chosen = box->property(kAlertReturnProperty);
        bool isCurrent = false;
        if (windowShowing(box, &isCurrent))
            Sheet::endSheet(box, chosen.isValid() ? chosen.toInt() : int(DefaultReturn));
        box->deleteLater();
    });
    Sheet::beginSheet(box, window, std::move(didEnd));
    return box;
}

QDialog* Sheet::attachedSheet(QWidget* window)
{
    const auto it = sheetsByWindow().constFind(window);
    return it == sheetsByWindow().cend() ? nullptr : it->current.dialog.data();
}

int Sheet::waitingSheets(QWidget* window)
{
    const auto it = sheetsByWindow().constFind(window);
    if (it == sheetsByWindow().cend())
        return 0;
    int count = 0;
    for (const PendingSheet& waiting : it->waiting)
        count += waiting.dialog ? 1 : 0;
    return count;
}

QStringList Sheet::alertButtons(QDialog* alert)
{
    QStringList titles;
    auto* box = qobject_cast<QMessageBox*>(alert);
    if (!box)
        return titles;
    for (int code : {int(DefaultReturn), int(AlternateReturn), int(OtherReturn)}) {
        for (QAbstractButton* button : box->buttons()) {
            if (button->property(kAlertReturnProperty).toInt() == code)
                titles << button->text();
        }
    }
    return titles;
}

bool Sheet::answerAlert(QDialog* alert, const QString& buttonTitle)
{
    auto* box = qobject_cast<QMessageBox*>(alert);
    if (!box)
        return false;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == buttonTitle) {
            button->click();
            return true;
        }
    }
    return false;
}
