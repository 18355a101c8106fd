#pragma once

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <optional>

// The sub-script files of "~/Library/Application Support/Tallyo", as one run sees them.
class ScriptLibrary {
public:
    ScriptLibrary();

    static QString folder();

    // The text of the sub-script that a statement word names: the file word + ".txt" in the folder.
    // Only a plain file name selects a file (no "/", no leading "."), and only a regular file that
    // really lies in the folder once links are resolved; anything else, or a file that cannot be
    // read, gives nothing.
    std::optional<QString> subScriptText(const QString& word);

    // Lists the folder again when the last listing is older than the listing time.
    void refreshIfStale();
    // Grows each time a listing finds other names; 0 before the first.
    int generation() const { return m_generation; }
    // Whether the last listing has a file for the word (a plain name only). Reads no clock.
    bool names(const QString& word) const;

    // The largest script file read, and so the largest written.
    static constexpr qint64 kMaxScriptBytes = 16 * 1024 * 1024;

    // A script file's text, as the script window opens it; nothing when it cannot be read.
    static std::optional<QString> readScript(const QString& path);
    // Writes the text atomically as UTF-8. False with the reason when it could not be written,
    // or when it is larger than readScript takes (the file then stays as it was).
    static bool writeScript(const QString& path, const QString& text, QString* error = nullptr);

private:
    void refresh();
    static bool isPlainName(const QString& word);

    QString m_folder;
    QSet<QString> m_names; // file names in the folder ending in ".txt", without it
    QElapsedTimer m_listed;
    int m_generation = 0;
};
