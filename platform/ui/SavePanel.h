#pragma once

#include <QString>
#include <optional>

class QWidget;

// Asks the user for a file to save to. Real panels wait for a person; tests install a fake.
class SavePanel {
public:
    virtual ~SavePanel() = default;
    // The chosen path, with the required extension added when missing; nothing when cancelled.
    virtual std::optional<QString> runModal(QWidget* parent, const QString& requiredFileType) = 0;
};

// The desktop's own save dialog.
class DialogSavePanel final : public SavePanel {
public:
    std::optional<QString> runModal(QWidget* parent, const QString& requiredFileType) override;
};
