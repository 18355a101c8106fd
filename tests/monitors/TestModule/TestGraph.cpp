// A monitor module for the host tests only: it fills its image with one colour and reports what
// it was asked through properties.
#include "MPUInfoBayModule.h"
#include "PluginClassTable.h"
#include "Sheet.h"
#include "UserDefaults.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The counters are dynamic properties, so a test can read them through a plain QObject pointer. A
// property not yet set converts to 0, which makes the first call count as 1.
class TestGraph : public QObject, public MPUInfoBayModule
{
    Q_OBJECT
    Q_INTERFACES(MPUInfoBayModule)
public:
    // The dialog has no parent, so the module deletes it. If it was destroyed earlier, the
    // QPointer is null and the delete does nothing.
    ~TestGraph() override { delete m_sheet.data(); }
    QSize initModuleWithMPUinfo(const MPUInfoCluster& cluster) override
    {
        setProperty("processors", int(cluster.size()));
        setProperty("inits", property("inits").toInt() + 1);
        return {64, 32};
    }
    double animationTimeInterval() const override
    {
        // Looked up on each call, so a test can change the period while the module lives; 5.0
        // applies only when the key has no value.
        const QVariant period = UserDefaults::standard().objectForKey(QStringLiteral("TestGraph.Period"));
        return period.isValid() ? period.toDouble() : 5.0;
    }
    bool isMPUinfoUpdateRequested() const override { return true; }
    void drawImage(QImage& image) override
    {
        image.fill(QColor(200, 40, 40));
        setProperty("draws", property("draws").toInt() + 1);
    }
    bool hasConfigureSheet() const override { return true; }
    QWidget* configureSheet() override
    {
        // Built at the first request and handed out again afterwards; a sheet destroyed in between
        // is built anew, because the QPointer has become null.
        if (!m_sheet) {
            m_sheet = new QDialog;
            m_sheet->setObjectName(QStringLiteral("TestGraphSheet"));
            auto* accept = new QPushButton(QStringLiteral("Accept"), m_sheet.data());
            accept->setObjectName(QStringLiteral("accept"));
            auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_sheet.data());
            cancel->setObjectName(QStringLiteral("cancel"));
            auto* layout = new QVBoxLayout(m_sheet.data());
            layout->addWidget(accept);
            layout->addWidget(cancel);
            // The buttons differ only in the code they end the sheet with: 1 for accept, 0 for
            // cancel.
            connect(accept, &QPushButton::clicked, this, [this] { Sheet::endSheet(m_sheet.data(), 1); });
            connect(cancel, &QPushButton::clicked, this, [this] { Sheet::endSheet(m_sheet.data(), 0); });
        }
        return m_sheet.data();
    }
    void moduleWillBeRemoved() override { setProperty("removals", property("removals").toInt() + 1); }

private:
    QPointer<QDialog> m_sheet;
};

// Named as a principal class but adopts no module protocol.
class NotAModule : public QObject
{
    Q_OBJECT
};

const char* const kProtocols[] = {kMPUInfoBayModuleProtocol, nullptr};
const PluginClassEntry kClasses[] = {
    {"TestGraph", kProtocols, []() -> QObject* { return new TestGraph; }},
    {"NotAModule", nullptr, []() -> QObject* { return new NotAModule; }},
};
// The 2 is the number of entries in kClasses and must change along with that array.
const PluginClassTable kTable = {kPluginAbiVersion, 2, kClasses};

} // namespace

SUITE_PLUGIN_REGISTRATION const PluginClassTable* SuitePluginClassTable()
{
    return &kTable;
}

#include "TestGraph.moc"
