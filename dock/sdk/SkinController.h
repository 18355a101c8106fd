#pragma once

#include "KavelItemData.h"
#include "KavelSkinData.h"
#include "KavelViewData.h"

#include <QImage>
#include <QObject>
#include <QString>

class KLButtonManager;

// The protocol of a skin bundle's principal class, which is also a DocumentWindowController.
// Plug-ins list "SkinController" among their class's protocols and declare Q_INTERFACES(SkinController);
// the host reaches these methods only through qobject_cast<SkinController*>.
// Of these the application itself sends initWithData, addEmailLink, addWebLink and
// resetWindowLocation; the rest serve the skins, their sheets and the tab views.
class SkinController
{
public:
    static inline const QString kProtocolName = QStringLiteral("SkinController");

    virtual ~SkinController() = default;

    // Keeps the window data (and through it the tab list), makes the skin's window; returns the
    // controller itself.
    virtual QObject* initWithData(const KavelSkinDataPtr& windowData) = 0;
    virtual bool loadViewData(QObject* sender) = 0;
    // The tab-view controller of the tab with that data's label / with that label; nullptr when none.
    virtual QObject* getViewControllerForData(const KavelViewDataPtr& tabData) = 0;
    virtual QObject* getViewControllerForTab(const QString& label) = 0;
    virtual void updateTabData(const KavelViewDataPtr& tabData, bool andItems) = 0;
    virtual void addTabData(const KavelViewDataPtr& tabData) = 0;
    virtual void deleteTabData(const KavelViewDataPtr& tabData) = 0;
    virtual void updateTabOrder(const KavelViewDataPtr& tabData, qint32 index) = 0;
    virtual void updateSkinData(const KavelSkinDataPtr& windowData) = 0;
    virtual void updateItemData(const KavelItemDataPtr& itemData, QObject* viewController) = 0;
    virtual void openTabDataPref(const KavelViewDataPtr& tabData) = 0;
    virtual void openItemDataPref(const KavelItemDataPtr& itemData) = 0;
    virtual void openSkinDataPref(QObject* sender) = 0;
    virtual KLButtonManager* getButtonManager() = 0;
    virtual QImage displayImage() = 0;
    virtual QString skinDescription() = 0;
    virtual void addEmailLink(const QString& link, const QString& display, const QString& tabLabel) = 0;
    virtual void addWebLink(const QString& link, const QString& display, const QString& tabLabel) = 0;
    virtual void resetWindowLocation() = 0;
};

#define SkinController_iid "org.desksuite.KavelDock.SkinController"
Q_DECLARE_INTERFACE(SkinController, SkinController_iid)
