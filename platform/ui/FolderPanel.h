#pragma once

#include <QString>

#include <memory>
#include <optional>

class QWidget;

// Asks the user for one existing folder (folders only, starting in the home folder). The choice
// waits for a person, so tests install FakeFolderPanel.
class FolderPanel
{
public:
    virtual ~FolderPanel();

    // The panel in use: the desktop's dialog unless another was installed.
    static FolderPanel& shared();
    // Installs a panel for everyone; nullptr puts the dialog back.
    static void install(std::unique_ptr<FolderPanel> panel);

    // The chosen folder; nothing when cancelled.
    virtual std::optional<QString> chooseFolder(QWidget* parent) = 0;
};

class DialogFolderPanel final : public FolderPanel
{
public:
    std::optional<QString> chooseFolder(QWidget* parent) override;
};

// Answers at once with a set folder, or as a cancel when none is set.
class FakeFolderPanel final : public FolderPanel
{
public:
    std::optional<QString> answer;
    int runs = 0;

    std::optional<QString> chooseFolder(QWidget*) override
    {
        ++runs;
        return answer;
    }
};
