// A skin bundle for the dock tests only: it is never shipped.
#include "DocumentBase.h"
#include "KavelViewData.h"
#include "NotificationCenter.h"
#include "PluginClassTable.h"
#include "SkinController.h"

#include <QWidget>

namespace {

// A skin that makes a bare window and, like the real skins, a first tab when the dock has none.
class TestSkinController : public DocumentWindowController, public SkinController
{
    Q_OBJECT
    Q_INTERFACES(SkinController)
public:
    QObject* initWithData(const KavelSkinDataPtr& windowData) override
    {
        m_data = windowData;
        if (m_data->getTabData().isEmpty())
            m_data->getTabData().append(KavelViewData::create());
        auto* window = new QWidget;
        window->setObjectName(QStringLiteral("TestSkinWindow"));
        window->resize(200, 120);
        setWindow(window);
        setWindowFrameAutosaveName(QStringLiteral("TestSkin"));
        return this;
    }
    bool loadViewData(QObject*) override { return true; }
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
    QImage displayImage() override { return {}; }
    QString skinDescription() override { return QStringLiteral("A skin for tests"); }
    void addEmailLink(const QString&, const QString&, const QString&) override {}
    void addWebLink(const QString&, const QString&, const QString&) override {}
    void resetWindowLocation() override {}

private:
    KavelSkinDataPtr m_data;
};

// A window controller that adopts no protocol.
class PlainWindowController : public DocumentWindowController
{
    Q_OBJECT
};

// Claims the protocol in the class table but does not implement it.
class ClaimsToBeASkin : public QObject
{
    Q_OBJECT
};

const char* const kSkinProtocols[] = {"SkinController", nullptr};

const PluginClassEntry kClasses[] = {
    {"TestSkinController", kSkinProtocols, []() -> QObject* { return new TestSkinController; }},
    {"PlainWindowController", nullptr, []() -> QObject* { return new PlainWindowController; }},
    {"ClaimsToBeASkin", kSkinProtocols, []() -> QObject* { return new ClaimsToBeASkin; }},
};

const PluginClassTable kTable = {kPluginAbiVersion, 3, kClasses};

} // namespace

SUITE_PLUGIN_REGISTRATION const PluginClassTable* SuitePluginClassTable()
{
    return &kTable;
}

#include "TestSkin.moc"
