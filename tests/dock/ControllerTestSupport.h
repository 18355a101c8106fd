/*
 * Gives controller tests doubles that record calls in public fields instead of showing windows or
 * dialogs. The recorder joins a document as a window controller, and links sent to it pile up in
 * order. The fake panels reply from values a test sets beforehand, while the installer puts them
 * in place for its own lifetime and hands the test a pointer to them.
 */
#pragma once

#include "DocumentBase.h"
#include "KavelPanels.h"
#include "SkinControllerStub.h"

#include <QStringList>

#include <optional>

class KavelDocument;

// A skin window controller that records the links it is sent and the relayouts it is asked for.
class RecordingSkin : public DocumentWindowController, public SkinControllerStub
{
    Q_OBJECT
    Q_INTERFACES(SkinController)
public:
    struct Link
    {
        QString kind; // "web" or "email"
        QString link;
        QString display;
        QString tab;
        friend bool operator==(const Link&, const Link&) = default;
    };

    QList<Link> links;
    int resets = 0;

    QObject* initWithData(const KavelSkinDataPtr&) override { return this; }
    void addEmailLink(const QString& link, const QString& display, const QString& tab) override
    {
        links.append({QStringLiteral("email"), link, display, tab});
    }
    void addWebLink(const QString& link, const QString& display, const QString& tab) override
    {
        links.append({QStringLiteral("web"), link, display, tab});
    }
    void resetWindowLocation() override { ++resets; }

    // Puts a recorder in place of the document's skin controller.
    static RecordingSkin* attachTo(KavelDocument& document);
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RecordingSkin for failed comparisons to show readable links.
inline void PrintTo(const RecordingSkin::Link& l, std::ostream* os)
{
    *os << '{' << l.kind.toStdString() << ", " << l.link.toStdString() << ", " << l.display.toStdString() << ", "
        << l.tab.toStdString() << '}';
}

// Answers the skin chooser and the yes-or-no question at once.
class FakeKavelPanels final : public KavelPanels
{
public:
    // Empty until a test sets it, so chooseSkinBundle returns no bundle by default.
    std::optional<QString> skinBundle;
    bool answer = true;
    QStringList questions;
    QString lastStartFolder;

    std::optional<QString> chooseSkinBundle(QWidget*, const QString& startFolder) override
    {
        lastStartFolder = startFolder;
        return skinBundle;
    }
    bool confirm(QWidget*, const QString& title, const QString& message, const QString&, const QString&) override
    {
        questions.append(title + QLatin1String(": ") + message);
        return answer;
    }
};

class KavelPanelsInstaller
{
public:
    KavelPanelsInstaller()
    {
        auto panels = std::make_unique<FakeKavelPanels>();
        // The pointer is taken before the move, which leaves panels null; fake itself does not own
        // the object.
        fake = panels.get();
        KavelPanels::install(std::move(panels));
    }
    ~KavelPanelsInstaller() { KavelPanels::install(nullptr); }
    FakeKavelPanels* fake;
};
