// A dockling that exercises every part of the Carbon dockling framework, for the tests and for
// trying the dock host by hand. Built twice, under two identifiers, to show that two docklings in
// one host keep their own state.
#include "CDocklingAboutBox.h"
#include "CDocklingBase.h"
#include "CDocklingEvents.h"
#include "CDocklingIconView.h"
#include "CDocklingInternet.h"
#include "CDocklingMenu.h"
#include "CDocklingNotifiers.h"
#include "CDocklingResources.h"
#include "CDocklingThread.h"
#include "CDocklingTimers.h"
#include "CDocklingUtils.h"
#include "DockServer.h"

#include <QCoreApplication>
#include <QWidget>

#include <atomic>

namespace {

const QString kIdentifier = QStringLiteral(TEST_DOCKLING_IDENTIFIER);
const carbon::FourCC kTileType = carbon::fourCC("tile");
// These two bits are added to the saved background event mask while the popup is shown.
constexpr uint32_t kMouseDownMask = 0x2;
constexpr uint32_t kScrollWheelMask = 0x400000;

// The numbers go out in the menu description and come back through DoMenu. The tests send some of
// them as plain numbers, such as 2 and 5, so changing a value here breaks them.
enum Command : int32_t {
    kCommandAbout = 1,
    kCommandCheck = 2,
    kCommandMixed = 3,
    kCommandDisabled = 4,
    kCommandStartWorker = 5,
    kCommandStopWorkers = 6,
    kCommandOpenPage = 7,
};

// Counts while it runs; ends when asked to stop.
class CCountingWorker : public CDocklingThread
{
public:
    static CDocklingThread* Allocate() { return new (std::nothrow) CCountingWorker; }
    void Run(void* inParam) override
    {
        auto* counter = static_cast<std::atomic<int>*>(inParam);
        // WaitForStop is both the pace and the exit: false after 0.05 s means one more count,
        // about 20 a second, and true ends the loop.
        while (!WaitForStop(0.05))
            counter->fetch_add(1);
    }
};

// The dockling object. Init sets its parts up in order, and Dispose takes them down. In between,
// menu commands, the one-second timer, the popup's events and pings act on it. The callbacks hold
// a plain pointer to it, so they must be unregistered before it is deleted.
class CTestDockling : public CDocklingBase
{
public:
    CTestDockling()
        : mRes(kIdentifier), mInternet(kIdentifier), mAbout(kIdentifier)
    {
    }

    // A second Init binds the tile again and keeps everything else as it is.
    carbon::Status Init(int32_t inWindow) override
    {
        // Each step runs only while status is still kNoErr, so the first failure skips the rest
        // and is what the caller gets. Parts already set up stay until Dispose.
        carbon::Status status = carbon::kNoErr;
        if (!mAbout.Window())
            status = mAbout.Init();
        if (status == carbon::kNoErr)
            status = mRes.RegisterIcon(QStringLiteral("tile"), kTileType, 0, nullptr);
        if (status == carbon::kNoErr)
            status = mIconView.Init(inWindow);
        if (status == carbon::kNoErr)
            status = SetUpPopup();
        // Saved once: a second Init while the popup is open would otherwise store the widened mask
        // as the one to put back.
        if (status == carbon::kNoErr && !mMaskSaved) {
            mSavedMask = DockServer::instance().backgroundEventMask();
            mMaskSaved = true;
        }
        if (status == carbon::kNoErr && !mObserving) {
            status = mNotifiers.RegisterHandler(kIdentifier + QStringLiteral(".Ping"), sPing, this, QString(), 4);
            // Stays false after a failure, so that a later Init tries to register again.
            mObserving = status == carbon::kNoErr;
        }
        if (status == carbon::kNoErr && !mTickTimer)
            status = mTimers.InstallTimer(1.0, 1.0, sTick, this, &mTickTimer);
        if (status == carbon::kNoErr) {
            mIconView.SetLabel(mRes.GetString(QStringLiteral("CFBundleName")).toUtf8().constData());
            Draw();
        }
        return status;
    }

    // Workers, timers and handlers go first, because their callbacks use the popup, the icon view
    // and the members. It also has to cope with an Init that stopped part-way; deleting a null
    // popup, for example, does nothing.
    void Dispose() override
    {
        CDocklingThread::KillAllThreads();
        mTimers.RemoveAllTimers();
        mTickTimer = 0;
        mNotifiers.RemoveAllHandlers(this);
        mObserving = false;
        mEvents.RemoveAllHandlers();
        // Without this check, a Dispose after an early failure would set the mask to the initial 0
        // of mSavedMask.
        if (mMaskSaved)
            DockServer::instance().setBackgroundEventMask(mSavedMask);
        delete mPopup;
        mPopup = nullptr;
        mRes.UnregisterIcon(kTileType, 0);
        mIconView.Dispose();
        mAbout.Dispose();
    }

    void Toggle() override
    {
        if (!mPopup)
            return;
        if (mPopup->isVisible())
            HidePopup();
        else
            ShowPopup();
    }

    plist_t GetMenu() override
    {
        int running = 0;
        {
            // Workers change the list from their own threads. The lock is held just long enough to
            // copy the size, so the number in the menu is a snapshot.
            std::lock_guard<std::mutex> lock(CDocklingThread::ThreadLock());
            running = int(CDocklingThread::sThreadList.size());
        }
        CDocklingMenu menu;
        menu.AddItem(QStringLiteral("About Test Dockling…"), kCommandAbout, true, 0);
        menu.AddSeparator();
        // mChecked starts true, so the first menu shows mark 2; a mark of 0 leaves the key out of
        // the description.
        menu.AddItem(QStringLiteral("Checked Item"), kCommandCheck, true, mChecked ? 2 : 0);
        menu.AddItem(QStringLiteral("Mixed Item"), kCommandMixed, true, 3);
        menu.AddItem(QStringLiteral("Disabled Item"), kCommandDisabled, false, 0);
        CDocklingMenu workers;
        workers.AddItem(QStringLiteral("Start Worker"), kCommandStartWorker, true, 0);
        workers.AddItem(QStringLiteral("Stop Workers"), kCommandStopWorkers, running > 0, 0);
        // A label and not a choice: it is disabled, and DoMenu ignores command 0.
        workers.AddItem(QStringLiteral("Workers Running: %1").arg(running), 0, false, 0);
        menu.AddSubMenu(QStringLiteral("Workers"), workers);
        menu.AddSeparator();
        menu.AddItem(QStringLiteral("Open Web Page"), kCommandOpenPage, true, 0);
        // The caller takes over the returned tree and has to free it.
        return menu.GetMenu();
    }

    void DoMenu(int32_t inCommand) override
    {
        switch (inCommand) {
        case kCommandAbout:
            mAbout.ShowAboutBox();
            break;
        case kCommandCheck:
            mChecked = !mChecked;
            break;
        case kCommandStartWorker:
            // The returned pointer is not kept: the static list holds the worker, and
            // KillAllThreads finds it there. The counter is a member, which is one reason Dispose
            // stops the workers first.
            CDocklingThread::NewThread(&mWorkCount, CCountingWorker::Allocate);
            break;
        case kCommandStopWorkers:
            CDocklingThread::KillAllThreads();
            break;
        case kCommandOpenPage:
            mInternet.OpenURL(mRes.GetString(QStringLiteral("DocklingAboutURL")));
            break;
        // The mixed and disabled items end up here, as does any unknown number, and nothing
        // happens.
        default:
            break;
        }
    }

private:
    carbon::Status SetUpPopup()
    {
        if (mPopup)
            return carbon::kNoErr;
        carbon::Status status = mRes.LoadNibWindow(QStringLiteral("popup"), QStringLiteral("PopupWindow"), &mPopup);
        if (status != carbon::kNoErr)
            return status;
        // Set before the popup is ever shown, as Qt hides a window whose flags change.
        mPopup->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
        QWidget* close = CDocklingUtils::FindControl(mPopup, carbon::fourCC("clos"), 1);
        if (!close)
            return carbon::kControlNotFoundErr;
        const carbon::EventKind hit[] = {carbon::kEventControlHit};
        status = mEvents.RegisterHandler(carbon::EventTarget::of(close), sHide, this, 1, hit);
        if (status != carbon::kNoErr)
            return status;
        const carbon::EventKind closing[] = {carbon::kEventWindowClose};
        // The close control and the closing of the window both lead to sHide, so the event mask is
        // put back either way.
        return mEvents.RegisterHandler(carbon::EventTarget::of(mPopup), sHide, this, 1, closing);
    }

    // Centred on the tile along the Dock, flush with the Dock's outer edge.
    void ShowPopup()
    {
        DockServer& dock = DockServer::instance();
        const QRectF dockRect = dock.dockRect();
        // Without a port the tile counts as an empty rectangle at the origin, and the popup still
        // lands on the Dock's edge.
        const QRect tile = mIconView.GetQDPort() ? mIconView.GetQDPort()->bounds() : QRect();
        mPopup->adjustSize();
        // Shown first, so that its frame is known.
        mPopup->show();
        const QSize size = mPopup->frameGeometry().size();
        QPoint topLeft;
        switch (dock.orientation()) {
        case DockServer::Top:
        case DockServer::Bottom:
            // For a tile 128 wide starting at x = 300, the centre is 363 in whole pixels, so a
            // popup 200 wide starts at 263.
            topLeft.setX(tile.center().x() - size.width() / 2);
            // At the bottom the outer edge is y plus height: with a Dock from 500 to 628, a popup
            // 100 high starts at 528 and ends on the edge.
            topLeft.setY(dock.orientation() == DockServer::Top ? int(dockRect.y())
                                                               : int(dockRect.y() + dockRect.height()) - size.height());
            break;
        default:
            topLeft.setY(tile.center().y() - size.height() / 2);
            topLeft.setX(dock.orientation() == DockServer::Left ? int(dockRect.x())
                                                                : int(dockRect.x() + dockRect.width()) - size.width());
            break;
        }
        mPopup->move(topLeft);
        // Built from the saved mask and not the current one, so HidePopup can restore the exact
        // former value.
        dock.setBackgroundEventMask(mSavedMask | kMouseDownMask | kScrollWheelMask);
    }

    void HidePopup()
    {
        mPopup->hide();
        DockServer::instance().setBackgroundEventMask(mSavedMask);
    }

    void Draw()
    {
        mIconView.PlotIcon(kTileType, mRes.GetCreator(), false, nullptr, CDocklingIconView::kAlignAbsoluteCenter,
                           CDocklingIconView::kTransformNone);
        if (carbon::TilePort* port = mIconView.GetQDPort()) {
            // For bounds of 128 by 128 at (300, 500), bottomLeft is (300, 627), because QRect's
            // bottom is the last row inside; the text then goes to (318, 613). It is drawn after
            // the icon so that it lies on top.
            const QPoint where = port->bounds().bottomLeft() + QPoint(18, -14);
            mIconView.SetTextFace(CDocklingIconView::kBold);
            mIconView.DrawString(&where, QString::number(mTicks));
        }
    }

    static void sTick(carbon::EventLoopTimerRef, void* inData)
    {
        auto* self = static_cast<CTestDockling*>(inData);
        ++self->mTicks;
        self->Draw();
    }

    static carbon::Status sHide(carbon::EventHandlerCall*, const carbon::Event&, void* inData)
    {
        static_cast<CTestDockling*>(inData)->HidePopup();
        return carbon::kNoErr;
    }

    // Answers a ping with what it got and a little of its own state.
    static void sPing(void* inObserver, const QString&, const QString& inObject, const QVariantMap& inUserInfo)
    {
        auto* self = static_cast<CTestDockling*>(inObserver);
        // Starts as a copy of the ping's data, so the keys inserted below replace entries of the
        // same name.
        QVariantMap answer = inUserInfo;
        answer.insert(QStringLiteral("checked"), self->mChecked);
        answer.insert(QStringLiteral("identifier"), kIdentifier);
        answer.insert(QStringLiteral("pid"), qint64(QCoreApplication::applicationPid()));
        self->mNotifiers.PostNotification(kIdentifier + QStringLiteral(".Pong"), true, inObject, answer);
    }

    CDocklingEvents mEvents;
    CDocklingTimers mTimers;
    CDocklingNotifiers mNotifiers;
    CDocklingResources mRes;
    CDocklingIconView mIconView;
    CDocklingInternet mInternet;
    CDocklingAboutBox mAbout;
    QWidget* mPopup = nullptr;
    carbon::EventLoopTimerRef mTickTimer = 0;
    uint32_t mSavedMask = 0;
    bool mMaskSaved = false;
    bool mObserving = false;
    bool mChecked = true;
    int mTicks = 0;
    // Atomic because several workers may add to it at once, each from its own thread.
    std::atomic<int> mWorkCount{0};
};

} // namespace

// Gives null when memory runs out instead of throwing. The object has no window, icon or timer
// until its Init is called.
CDocklingBase* CreateDockling()
{
    return new (std::nothrow) CTestDockling;
}
