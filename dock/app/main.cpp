#include "KLSkinManager.h"
#include "KavelArchiving.h"
#include "KavelDocument.h"
#include "KavelDocumentHost.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QtDebug>
#include <clocale>

namespace {

// Stands in for the application controller until it exists: one registry, the standard skin.
class StartupHost final : public KavelDocumentHost
{
public:
    std::shared_ptr<KLSkinManager> getSkinManager() override { return m_skins; }
    QString getSkinType() const override { return QStringLiteral("KLStandard"); }
    QWidget* getChangingSkinsPanel() override { return nullptr; }

private:
    std::shared_ptr<KLSkinManager> m_skins = std::make_shared<KLSkinManager>();
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt adopts the user's locale; numbers are always written and read the C way.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("KavelDock"));
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.KavelDock"));
    KavelArchiving::registerClasses();

    StartupHost host;
    KavelDocument document(host);
    document.makeWindowControllers();
    if (document.windowControllers().isEmpty()) {
        qInfo("KavelDock: no skin is installed, so there is no dock to show.");
        return 0;
    }
    QObject::connect(&document, &DocumentBase::documentClosed, &app, &QApplication::quit);
    document.showWindows();
    return app.exec();
}
