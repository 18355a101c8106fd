// A skin bundle for the dock tests only: it is never shipped.
#include "DocumentBase.h"
#include "KavelViewData.h"
#include "NotificationCenter.h"
#include "PluginClassTable.h"
#include "SkinControllerStub.h"

#include <QWidget>

namespace {

// A skin that makes a bare window and, like the real skins, a first tab when the dock has none.
class TestSkinController : public DocumentWindowController, public SkinControllerStub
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
    QString skinDescription() override { return QStringLiteral("A skin for tests"); }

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
