#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

// The open panels of Wimble Config. They wait for a person, so tests install FakeConfigPanels.
class ConfigPanels
{
public:
    virtual ~ConfigPanels();

    static ConfigPanels& shared();
    static void install(std::unique_ptr<ConfigPanels> panels);

    // Files to add (several may be chosen), starting in the applications folder; nothing when
    // cancelled.
    virtual std::optional<QStringList> chooseItems(QWidget* parent) = 0;
    // One folder to add, starting in the home folder.
    virtual std::optional<QString> chooseFolder(QWidget* parent) = 0;
    // One image file for the tile, starting in the home folder.
    virtual std::optional<QString> chooseImage(QWidget* parent) = 0;
    // A short title and a message; returns when read.
    virtual void alert(QWidget* parent, const QString& title, const QString& message) = 0;
    // The edits could not be saved (title, the reason): true when the person closes anyway and
    // lets them go; the default answer keeps the window open.
    virtual bool closeWithoutSaving(QWidget* parent, const QString& title, const QString& message) = 0;

    // Where the item panel starts: the desktop's applications folder, else the home folder.
    static QString applicationsFolder();
};

class DialogConfigPanels final : public ConfigPanels
{
public:
    std::optional<QStringList> chooseItems(QWidget* parent) override;
    std::optional<QString> chooseFolder(QWidget* parent) override;
    std::optional<QString> chooseImage(QWidget* parent) override;
    void alert(QWidget* parent, const QString& title, const QString& message) override;
    bool closeWithoutSaving(QWidget* parent, const QString& title, const QString& message) override;
};

// Answers at once with what the test set; nothing set means cancel.
class FakeConfigPanels final : public ConfigPanels
{
public:
    std::optional<QStringList> items;
    std::optional<QString> folder;
    std::optional<QString> image;
    QStringList alerts; // "title: message"
    bool closeAnyway = false;
    QStringList closeQuestions; // "title: message"

    std::optional<QStringList> chooseItems(QWidget*) override { return items; }
    std::optional<QString> chooseFolder(QWidget*) override { return folder; }
    std::optional<QString> chooseImage(QWidget*) override { return image; }
    void alert(QWidget*, const QString& title, const QString& message) override
    {
        alerts.append(title + QStringLiteral(": ") + message);
    }
    bool closeWithoutSaving(QWidget*, const QString& title, const QString& message) override
    {
        closeQuestions.append(title + QStringLiteral(": ") + message);
        return closeAnyway;
    }
};
