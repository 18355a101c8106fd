/*
 * Gives harmless answers to the skin operations, so a test skin overrides just the ones it needs;
 * initWithData is not among them and is supplied by the test skin itself.
 */
#pragma once

#include "SkinController.h"

#include <QImage>

// The skin protocol answered with nothing, for test skins that only care about a few operations.
class SkinControllerStub : public SkinController
{
public:
    // Reports success without looking at its argument, so a caller carries on as if the views had
    // loaded.
    bool loadViewData(QObject*) override { return true; }
    // No controller is ever made here, so code that asks for one gets null.
    QObject* getViewControllerForData(const KavelViewDataPtr&) override { return nullptr; }
    QObject* getViewControllerForTab(const QString&) override { return nullptr; }
    void updateTabData(const KavelViewDataPtr&, bool) override {}
    void addTabData(const KavelViewDataPtr&) override {}
    void deleteTabData(const KavelViewDataPtr&) override {}
    void updateTabOrder(const KavelViewDataPtr&, qint32) override {}
    void updateSkinData(const KavelSkinDataPtr&) override {}
    void updateItemData(const KavelItemDataPtr&, QObject*) override {}
    void openTabDataPref(const KavelViewDataPtr&) override {}
    void openItemDataPref(const KavelItemDataPtr&) override {}
    void openSkinDataPref(QObject*) override {}
    KLButtonManager* getButtonManager() override { return nullptr; }
    // A default QImage, for which isNull() is true.
    QImage displayImage() override { return {}; }
    QString skinDescription() override { return {}; }
    void addEmailLink(const QString&, const QString&, const QString&) override {}
    void addWebLink(const QString&, const QString&, const QString&) override {}
    void resetWindowLocation() override {}
};
