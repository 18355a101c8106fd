#pragma once

#include "ArchivedSound.h"
#include "KavelWindowController.h"
#include "QuillonPrefsController.h"
#include "QuillonWindows.h"

#include <QPointer>

#include <memory>

class QuoteManager;
class QWindow;

// The quotation skin: the standard skin's tabbed dock window without a title bar, and beside it
// a companion window with an inkpot that pops up quotes in a balloon, a hide and a close control.
// Dragging the companion moves both; the dock hangs to its right or to its left.
// Preferences under "Quillon": "location" ("Right"/"Left"), "floatX" ("Float"/"Don't Float"),
// "defaultQuotes" ("YES"/"NO").
class QuillonWindowController final : public KavelWindowController
{
    Q_OBJECT
public:
    static inline const QString kSkinName = QStringLiteral("Quillon");
    // The dock's top-left corner against the companion's origin (bottom-left screen form).
    static constexpr double kRightOffsetX = 243;
    static constexpr double kLeftOffsetX = 317;
    // The offset of the companion from a dock of that width on its left: never over the dock.
    static double leftOffsetX(double dockWidth);
    static constexpr double kTopOffsetY = 250;
    static constexpr double kBalloonOpacity = 0.8;
    static constexpr double kInactiveOpacity = 0.4;

    QuillonWindowController();
    ~QuillonWindowController() override;

    QObject* initWithData(const KavelSkinDataPtr& windowData) override;
    void openSkinPrefs() override;
    void resetWindowLocation() override;

    bool getOpenRight() const;
    bool getFloatX() const;
    bool useDefaultQuotes() const;
    QuoteManager* getQuoteController() const { return m_quotes.get(); }
    QuillonWindow* companionWindow() const { return m_quillonWindow; }
    QuoteWindow* quoteWindow(bool right) const { return right ? m_quoteRtWindow : m_quoteLtWindow; }
    QuoteWindow* currentBalloon() const { return m_currentBalloon; }
    ArchivedSound defaultSound() const { return m_defaultSound; }
    QuillonPrefsController* skinPrefsController() const { return m_skinPrefs; }

    // Stores one skin preference; a change marks the dock edited.
    Q_INVOKABLE void setPreference(const QString& key, const QString& value);
    QString preference(const QString& key) const;

    // Places the companion for a dock on its right / left.
    Q_INVOKABLE void setWindowRight();
    Q_INVOKABLE void setWindowLeft();
    void checkAndSetWindowLocation();
    // Moves the dock and its companion together until both lie inside the screen's free area; a
    // pair larger than the area first narrows (or shortens) the dock to fit.
    void keepWithinScreen();
    // The companion moved: the dock follows it, as far as the screen's edge, and an open balloon goes.
    void companionDidMove();
    // A click on the inkpot: a new quote in the balloon of the dock's side.
    Q_INVOKABLE void showQuote();
    // The application stopped / started being active.
    Q_INVOKABLE void fadeOut();
    Q_INVOKABLE void fadeIn();
    // The companion's level: floating, or above the dock while the application is active.
    void applyCompanionLevel();
    void bringDockToFront();
    void toggleDockHidden();
    void closeDock();

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    void didCreateTab(TabViewItem* item) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dressNewTab(const KavelViewDataPtr& data) const;
    // The dock, the companion and the balloons.
    bool isOwnWindow(const QWindow* window) const;

    QPointer<QuillonWindow> m_quillonWindow;
    QPointer<QuoteWindow> m_quoteRtWindow;
    QPointer<QuoteWindow> m_quoteLtWindow;
    QPointer<QuoteWindow> m_currentBalloon;
    QPointer<QuillonPrefsController> m_skinPrefs;
    std::unique_ptr<QuoteManager> m_quotes;
    ArchivedSound m_defaultSound;
    bool m_firstRun = false;
    bool m_changedAtCreation = false;
    bool m_following = false;
};
