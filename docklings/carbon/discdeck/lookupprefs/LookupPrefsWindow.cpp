/*
 * Ties the controls of a window loaded from an interface file to the settings file on disk. Create
 * must succeed before LoadSettings fills the fields; after that, command events arrive through the
 * static handler at HandleCommand, which saves on OK and hides the window. mReadStamp and
 * mShownAtRead hold the state of the file and of the fields at the last load or save. Reloading
 * compares both, and saving compares the stamp, to tell another program's change from the user's
 * own edits.
 */
#include "LookupPrefsWindow.h"

#include "Bundle.h"
#include "DamagedFiles.h"
#include "DistributedNotificationCenter.h"
#include "InterfaceFile.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// Signatures of the controls in the interface file, each looked up with id 1. Create fails without
// the first three, while the problem label may be missing.
const carbon::FourCC kServer = carbon::fourCC("serv");
const carbon::FourCC kPort = carbon::fourCC("port");
const carbon::FourCC kLookups = carbon::fourCC("enal");
const carbon::FourCC kProblem = carbon::fourCC("prob");

} // namespace

LookupPrefsWindow::LookupPrefsWindow(QString inSettingsPath, QString inInterfacePath, QString inOldSettingsPath)
    : mSettingsPath(std::move(inSettingsPath)), mInterfacePath(std::move(inInterfacePath)),
      mOldSettingsPath(std::move(inOldSettingsPath))
{
}

LookupPrefsWindow::~LookupPrefsWindow()
{
    // The handler sits on the application's target, which does not belong to this object, and was
    // given this as its user data, so it has to go before the object does. The QPointer is null if
    // the window was already deleted, and deleting null does nothing.
    if (mHandler)
        carbon::EventTarget::removeHandler(mHandler);
    delete mWindow.data();
}

std::unique_ptr<LookupPrefsWindow> LookupPrefsWindow::ForProgram(const Bundle& inProgram)
{
    // Older versions kept the settings in the folder that holds the program's bundle: read there
    // until the user saves, never written (an installed copy belongs to the system).
    const QString old = QFileInfo(inProgram.bundlePath()).absolutePath() + u'/' + LookupPrefsFile::kFileName;
    return std::make_unique<LookupPrefsWindow>(LookupPrefsFile::userPath(),
                                               inProgram.resourcePath() + QStringLiteral("/main.ui"), old);
}

carbon::Status LookupPrefsWindow::Create()
{
    carbon::Status status = carbon::kNoErr;
    mWindow = carbon::InterfaceFile::createWindow(mInterfacePath, QStringLiteral("MainWindow"), 0, &status);
    // A missing window is a failure even when the status still says kNoErr, so the caller never
    // gets success without a window.
    if (!mWindow)
        return status != carbon::kNoErr ? status : carbon::kFileNotFoundErr;
    auto* server = qobject_cast<QLineEdit*>(carbon::InterfaceFile::findControl(mWindow, kServer, 1));
    auto* port = qobject_cast<QLineEdit*>(carbon::InterfaceFile::findControl(mWindow, kPort, 1));
    auto* lookups = qobject_cast<QAbstractButton*>(carbon::InterfaceFile::findControl(mWindow, kLookups, 1));
    if (!server || !port || !lookups)
        return carbon::kControlNotFoundErr;
    if (auto* problem = qobject_cast<QLabel*>(carbon::InterfaceFile::findControl(mWindow, kProblem, 1)))
        mProblemHeight = problem->height();
    // Digits only; the range is checked on OK, so a wrong number is refused, never cut.
    port->setValidator(new QIntValidator(0, 99999, port));
    // The window's target makes its buttons send their commands.
    carbon::EventTarget::of(mWindow);
    // Installed last, so the failures above leave no handler behind; a window already made stays
    // in mWindow for the destructor to delete.
    const QList<carbon::EventKind> kinds{carbon::kEventCommandProcess};
    return carbon::EventTarget::application()->installHandler(sCommandHandler, this, kinds, &mHandler);
}

void LookupPrefsWindow::LoadSettings()
{
    // Taken before the file is read: a change made during the read then leaves a stamp that
    // differs, and is noticed later. It is the stamp of the user's file even when the settings
    // come from the old one, so a user's file that appears afterwards counts as a change.
    mReadStamp = FileStamp::of(mSettingsPath);
    const QString from = mOldSettingsPath.isEmpty() ? mSettingsPath : LookupPrefsFile::readPath(mOldSettingsPath);
    std::optional<LookupPrefsFile::Settings> read = LookupPrefsFile::read(from);
    // Applies to a user's file that exists but cannot be used; an unreadable old file is left
    // where it is.
    if (!read && mReadStamp.exists && from == mSettingsPath) {
        // Kept for the user rather than written over with the defaults at the next OK.
        DamagedFiles::setAside(mSettingsPath, QStringLiteral("it does not hold the lookup settings"));
        // Stamped again so that this object's own move of the file does not look like another
        // program's change.
        mReadStamp = FileStamp::of(mSettingsPath);
    }
    const LookupPrefsFile::Settings settings = read.value_or(LookupPrefsFile::Settings{});
    if (auto* server = qobject_cast<QLineEdit*>(carbon::InterfaceFile::findControl(mWindow, kServer, 1)))
        server->setText(settings.server);
    if (auto* port = qobject_cast<QLineEdit*>(carbon::InterfaceFile::findControl(mWindow, kPort, 1)))
        port->setText(QString::number(int16_t(settings.port) & 0xFFFF));
    if (auto* lookups = qobject_cast<QAbstractButton*>(carbon::InterfaceFile::findControl(mWindow, kLookups, 1)))
        lookups->setChecked(settings.lookups);
    // Taken from the fields rather than from the settings, since the text shown can differ from
    // the stored value, as with a port that was cut.
    mShownAtRead = Shown();
    ShowProblem(QString());
}

QStringList LookupPrefsWindow::Shown() const
{
    auto* server = qobject_cast<QLineEdit*>(carbon::InterfaceFile::findControl(mWindow, kServer, 1));
    auto* port = qobject_cast<QLineEdit*>(carbon::InterfaceFile::findControl(mWindow, kPort, 1));
    auto* lookups = qobject_cast<QAbstractButton*>(carbon::InterfaceFile::findControl(mWindow, kLookups, 1));
    return {server ? server->text() : QString(), port ? port->text() : QString(),
            lookups && lookups->isChecked() ? QStringLiteral("1") : QStringLiteral("0")};
}

bool LookupPrefsWindow::ReloadIfChangedOnDisk()
{
    // Edited fields block the reload, which would discard them. mReadStamp then keeps its old
    // value, so SaveSettings still sees the change and asks.
    if (FileStamp::of(mSettingsPath) == mReadStamp || Shown() != mShownAtRead)
        return false;
    LoadSettings();
    return true;
}

QString LookupPrefsWindow::Problem() const
{
    auto* label = qobject_cast<QLabel*>(carbon::InterfaceFile::findControl(mWindow, kProblem, 1));
    return label ? label->text() : QString();
}

void LookupPrefsWindow::ShowProblem(const QString& inText)
{
    auto* label = qobject_cast<QLabel*>(carbon::InterfaceFile::findControl(mWindow, kProblem, 1));
    if (!label)
        return;
    label->setText(inText);
    label->setVisible(!inText.isEmpty());

    // The window grows (and shrinks back) by what the text needs beyond the designed line,
    // moving whatever lies below it.
    const int needed = inText.isEmpty() ? mProblemHeight : label->heightForWidth(label->width());
    const int growth = std::max(0, needed - mProblemHeight);
    // Only the difference from the growth already applied is used, so messages can follow each
    // other. With a designed height of 16, a text needing 48 grows the window by 32; a next one
    // needing 32 gives a growth of 16 and moves things back by 16; an empty text takes away the
    // rest.
    const int by = growth - mProblemGrowth;
    if (by == 0)
        return;
    // Read before the label is resized, because the children to move are those that start below
    // its present bottom edge.
    const int below = label->geometry().bottom();
    for (QWidget* child : mWindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != label && child->geometry().top() > below)
            child->move(child->x(), child->y() + by);
    label->resize(label->width(), mProblemHeight + growth);
    mWindow->resize(mWindow->width(), mWindow->height() + by);
    mProblemGrowth = growth;
}

bool LookupPrefsWindow::SaveSettings()
{
    auto* server = qobject_cast<QLineEdit*>(carbon::InterfaceFile::findControl(mWindow, kServer, 1));
    auto* port = qobject_cast<QLineEdit*>(carbon::InterfaceFile::findControl(mWindow, kPort, 1));
    auto* lookups = qobject_cast<QAbstractButton*>(carbon::InterfaceFile::findControl(mWindow, kLookups, 1));
    if (!server || !port || !lookups)
        return false;
    bool ok = false;
    const int number = port->text().trimmed().toInt(&ok);
    // The validator lets through numbers such as 0 and 70000, and an empty field fails the
    // conversion, so the range is enforced here. Nothing has been written at this point.
    if (!ok || number < 1 || number > 65535) {
        ShowProblem(QStringLiteral("The port must be a number from 1 to 65535."));
        port->setFocus();
        port->selectAll();
        return false;
    }
    const QString host = server->text().trimmed();
    if (host.isEmpty() || host.contains(u' ')) {
        ShowProblem(QStringLiteral("Please enter the name of the lookup server."));
        server->setFocus();
        return false;
    }
    const FileStamp now = FileStamp::of(mSettingsPath);
    // Asks only when there is a file to lose: one deleted since the last read is simply written
    // anew. A refusal returns false, which keeps the window open with the fields as they are.
    if (now.exists && now != mReadStamp && QFileInfo(mSettingsPath).isFile()) {
        const QString question = QStringLiteral("The lookup settings were changed by another program. "
                                                "Replace them with the settings shown here?");
        const bool replace = mConfirm ? mConfirm(mWindow, question)
                                      : QMessageBox::question(mWindow, QStringLiteral("LookupPrefs"), question,
                                                              QMessageBox::Yes | QMessageBox::Cancel,
                                                              QMessageBox::Cancel)
                                            == QMessageBox::Yes;
        if (!replace)
            return false;
    }
    QString error;
    if (!LookupPrefsFile::write(mSettingsPath, {host, number, lookups->isChecked()}, &error)) {
        ShowProblem(QStringLiteral("The settings could not be saved: %1").arg(error));
        return false;
    }
    ShowProblem(QString());
    // The new stamp and field texts become the base for later comparisons; otherwise this write
    // would look like another program's change. The notification comes after the successful write,
    // so whoever reads the file on receiving it finds the new settings.
    mReadStamp = FileStamp::of(mSettingsPath);
    mShownAtRead = Shown();
    DistributedNotificationCenter::defaultCenter().postNotification(LookupPrefsFile::kSettingsChanged);
    return true;
}

carbon::Status LookupPrefsWindow::HandleCommand(uint32_t inCommand)
{
    if (inCommand == kOK && !SaveSettings())
        return carbon::kNoErr; // stays open to be mended or cancelled
    if (inCommand == kOK || inCommand == kCancel) {
        if (mWindow)
            mWindow->hide();
        emit finished();
    }
    return carbon::kNoErr;
}

// The handler interface takes a plain function, so the object travels as the user data that Create
// passed with it.
carbon::Status LookupPrefsWindow::sCommandHandler(carbon::EventHandlerCall*, const carbon::Event& inEvent, void* inUserData)
{
    if (!inUserData)
        return carbon::kParamErr;
    return static_cast<LookupPrefsWindow*>(inUserData)->HandleCommand(inEvent.commandID);
}
