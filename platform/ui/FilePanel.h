#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

// Asks the user for one existing file of given types, starting in a given folder (the home
// folder when that one is missing). The choice waits for a person, so tests install FakeFilePanel.
class FilePanel
{
public:
    virtual ~FilePanel();

    static FilePanel& shared();
    // Installs a panel for everyone; nullptr puts the dialog back.
    static void install(std::unique_ptr<FilePanel> panel);

    // The chosen file; nothing when cancelled. Types are extensions without the dot, matched in
    // any letter case; no types means any file.
    virtual std::optional<QString> chooseFile(QWidget* parent, const QString& title, const QString& startFolder,
                                              const QStringList& types) = 0;

    // Whether a path has one of the types (any letter case); every path when there are none.
    static bool hasType(const QString& path, const QStringList& types);
    // The start folder when it exists, else the home folder.
    static QString startFolderOrHome(const QString& folder);
};

class DialogFilePanel final : public FilePanel
{
public:
    std::optional<QString> chooseFile(QWidget* parent, const QString& title, const QString& startFolder,
                                      const QStringList& types) override;
};

// Answers at once with a set path, or as a cancel when none is set.
class FakeFilePanel final : public FilePanel
{
public:
    std::optional<QString> answer;
    int runs = 0;
    QString lastStartFolder;
    QStringList lastTypes;

    std::optional<QString> chooseFile(QWidget*, const QString&, const QString& startFolder,
                                      const QStringList& types) override
    {
        ++runs;
        lastStartFolder = startFolder;
        lastTypes = types;
        return answer;
    }
};

// Installs a FakeFilePanel for the life of the object.
class FakeFilePanelInstaller
{
public:
    FakeFilePanelInstaller()
    {
        auto made = std::make_unique<FakeFilePanel>();
        fake = made.get();
        FilePanel::install(std::move(made));
    }
    ~FakeFilePanelInstaller() { FilePanel::install(nullptr); }
    FakeFilePanelInstaller(const FakeFilePanelInstaller&) = delete;
    FakeFilePanelInstaller& operator=(const FakeFilePanelInstaller&) = delete;

    FakeFilePanel* fake;
};
