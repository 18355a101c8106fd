#pragma once

#include <QString>

#include <memory>
#include <optional>

class QWidget;

// What KavelDock asks of a person beyond the document panels: a skin bundle to add and a
// yes-or-no question. The application uses the desktop's dialogs; tests install a fake.
class KavelPanels
{
public:
    virtual ~KavelPanels();

    // A folder with the extension "klskin", chosen starting in startFolder; nothing when cancelled.
    virtual std::optional<QString> chooseSkinBundle(QWidget* parent, const QString& startFolder) = 0;
    // True when the person chose the default button.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& message, const QString& defaultButton,
                         const QString& otherButton) = 0;

    static KavelPanels& shared();
    // nullptr puts the dialogs back.
    static void install(std::unique_ptr<KavelPanels> panels);
};

class DialogKavelPanels final : public KavelPanels
{
public:
    std::optional<QString> chooseSkinBundle(QWidget* parent, const QString& startFolder) override;
    bool confirm(QWidget* parent, const QString& title, const QString& message, const QString& defaultButton,
                 const QString& otherButton) override;
};
