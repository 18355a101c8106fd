#pragma once

#include "DocumentPanels.h"
#include "KavelDocumentHost.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>

class KLSkinManager;

namespace DockTestSupport {

// The code of the test skin bundle built beside the tests.
QString testSkinExecutable();

// Makes <folder>/<relativeName>.<extension> as a bundle whose Info.plist names principalClass
// and whose executable is the test skin's code; returns the bundle path.
QString makeSkinBundle(const QString& folder, const QString& relativeName, const QString& principalClass,
                       const QString& extension = QStringLiteral("klskin"));

// ~/Library/KavelDock/SkinsInstalled of the current HOME.
QString installedSkinsFolder();

} // namespace DockTestSupport

// Panels that answer at once and remember what they were asked.
class FakeDocumentPanels final : public DocumentPanels
{
public:
    struct Alert
    {
        QString title;
        QString message;
    };

    std::optional<QString> savePath;
    Review review = Review::Cancel;
    QList<Alert> alerts;
    int savePanelRuns = 0;
    int reviews = 0;

    std::optional<QString> chooseSavePath(QWidget*, const QString&) override
    {
        ++savePanelRuns;
        return savePath;
    }
    std::optional<QString> openPath;
    std::optional<QString> chooseFileToOpen(QWidget*, const QStringList&) override { return openPath; }
    void alert(QWidget*, const QString& title, const QString& message) override { alerts.append({title, message}); }
    Review reviewChanges(QWidget*, const QString&) override
    {
        ++reviews;
        return review;
    }
};

// Installs fake panels for the life of the object.
class PanelsInstaller
{
public:
    PanelsInstaller()
    {
        auto panels = std::make_unique<FakeDocumentPanels>();
        fake = panels.get();
        DocumentPanels::install(std::move(panels));
    }
    ~PanelsInstaller() { DocumentPanels::install(nullptr); }
    FakeDocumentPanels* fake;
};

// The application controller's part a document needs.
class FakeDocumentHost final : public KavelDocumentHost
{
public:
    explicit FakeDocumentHost(std::shared_ptr<KLSkinManager> skins) : skins(std::move(skins)) {}

    std::shared_ptr<KLSkinManager> getSkinManager() override { return skins; }
    QString getSkinType() const override { return skinType; }
    QWidget* getChangingSkinsPanel() override { return nullptr; }

    std::shared_ptr<KLSkinManager> skins;
    QString skinType = QStringLiteral("KLStandard");
};

// Swallows Qt's log lines while it lives: tests that feed damaged files on purpose expect them.
class QuietLog
{
public:
    QuietLog() { m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); }
    ~QuietLog() { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous;
};
