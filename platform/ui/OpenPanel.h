#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Asks the user for one existing file to open. Real panels wait for a person; tests install a fake.
class OpenPanel {
public:
    virtual ~OpenPanel() = default;
    // The chosen file (one file, no folders) of one of the given types; nothing when cancelled.
    virtual std::optional<QString> runModal(QWidget* parent, const QStringList& fileTypes) = 0;
};

// The desktop's own open dialog.
class DialogOpenPanel final : public OpenPanel {
public:
    std::optional<QString> runModal(QWidget* parent, const QStringList& fileTypes) override;
};

// Answers at once with a set path, or as a cancel when none is set; for tests.
class FakeOpenPanel final : public OpenPanel {
public:
    std::optional<QString> answer;
    int runs = 0;
    QStringList lastFileTypes;

    std::optional<QString> runModal(QWidget* parent, const QStringList& fileTypes) override;
};
