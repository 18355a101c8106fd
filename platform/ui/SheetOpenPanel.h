#pragma once

#include <QString>

#include <memory>
#include <optional>

class QWidget;

// Asks the user for one existing file or folder, over a window; the choice waits for a person,
// so tests install FakeSheetOpenPanel. (OpenPanel chooses files only.)
class SheetOpenPanel
{
public:
    virtual ~SheetOpenPanel();

    // The panel in use: the desktop's dialog unless another was installed.
    static SheetOpenPanel& shared();
    // Installs a panel for everyone; nullptr puts the dialog back.
    static void install(std::unique_ptr<SheetOpenPanel> panel);

    // The chosen path, starting in startFolder; nothing when cancelled.
    virtual std::optional<QString> chooseFileOrFolder(QWidget* window, const QString& startFolder) = 0;
};

// A file dialog in which the open button takes the selected file or folder (a double click
// still enters a folder).
class DialogSheetOpenPanel final : public SheetOpenPanel
{
public:
    std::optional<QString> chooseFileOrFolder(QWidget* window, const QString& startFolder) override;
};

// Answers at once with a set path, or as a cancel when none is set.
class FakeSheetOpenPanel final : public SheetOpenPanel
{
public:
    std::optional<QString> answer;
    int runs = 0;
    QString lastStartFolder;

    std::optional<QString> chooseFileOrFolder(QWidget*, const QString& startFolder) override
    {
        ++runs;
        lastStartFolder = startFolder;
        return answer;
    }
};
