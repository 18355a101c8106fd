#pragma once

#include "FileStamp.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// One user-defaults domain: the user's settings in $HOME/Library/Preferences/<domain>.plist (XML),
// over a registration domain of defaults that is kept in memory and never written.
//
// Values are property-list values (see PropertyList.h) and are stored in their canonical types:
// bool, qint64, double, QString, QByteArray, QDateTime, QVariantList, QVariantMap.
//
// Persistence: every set and remove is written to disk at once, atomically. A write that fails
// stays pending and is retried by the next change, by synchronize() and by the destructor.
// Before each write, and in synchronize(), a file changed on disk by someone else is read again
// and this instance's own unwritten changes are laid over it.
//
// A missing file gives empty settings. A damaged one (unreadable, not a property list, not a
// dictionary, or larger than kMaxBytes) is moved aside and reported once (see DamagedFiles), and
// the settings start empty. Something at the path that is no file at all (a symbolic link to
// nothing, a loop of links, a folder, a pipe, a device) is reported by name and left where it is:
// the settings start empty and nothing is written over it while it is there; changes are kept
// in memory and written once a file or nothing is there again.
// A write that fails is reported once until a write succeeds again.
// A change that would make a file the reader refuses (too large, too many values, nested too
// deeply) is never written: it is dropped with the changes waiting with it, the values go back to
// what the file holds, and each such refusal is reported, naming the limit.
// Main thread only.
class UserDefaults
{
public:
    // The largest settings file read or written. Settings are read whole at start and written
    // whole at every change, on the main thread: past this, a start or a write is no longer quick.
    static constexpr qint64 kMaxBytes = qint64(4) << 20;

    explicit UserDefaults(const QString& domain);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The program's own domain. Without setApplicationDomain() it is the application's name.
    // standard() always returns the same object; it follows later changes of the domain and of HOME.
    // Its search list is the program's domain, then the global domain, then the registered
    // defaults: a key the program's domain lacks is read from the global domain.
    static UserDefaults& standard();
    static void setApplicationDomain(const QString& domain);
    static QString applicationDomain();

    // The global domain every program shares ($HOME/Library/Preferences/.GlobalPreferences.plist);
    // global() follows later changes of HOME like standard().
    static QString globalDomain() { return QStringLiteral(".GlobalPreferences"); }
    static UserDefaults& global();

    QString domain() const { return m_domain; }
    QString path() const { return m_path; }

    // Merged into the registration domain; a key registered again takes the new value.
    void registerDefaults(const QVariantMap& defaults);

    // The user's value, else the registered one, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    // A string as stored, a number as its text ("1"/"0" for booleans); otherwise a null string.
    QString stringForKey(const QString& key) const;
    // true for true, a non-zero number, or a string whose first character after white space,
    // a sign and leading zeros is Y, y, T, t or 1-9 ("YES", "true", "1"); false otherwise.
    bool boolForKey(const QString& key) const;
    // Reals truncated toward zero (saturated, NaN 0); strings by their leading decimal integer; otherwise 0.
    qint64 integerForKey(const QString& key) const;
    // Numbers as they are; strings by their leading decimal number; otherwise 0.
    float floatForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    // Empty when the value is missing or of another kind.
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;

    // An invalid value removes the key. Returns false, storing nothing, for a value without a
    // property-list form, and for one the file could not hold (outside a batch; see above): with
    // refusal given, the reason for that is left there for the caller to tell instead.
    bool setObject(const QString& key, const QVariant& value, QString* refusal = nullptr);
    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    // Stored as the real of the float's exact value: 0.76f reads back as 0.7599999904632568.
    void setFloat(const QString& key, float value);
    void setDouble(const QString& key, double value);
    void removeObjectForKey(const QString& key);

    // Reads the file again when it changed on disk and writes what is pending.
    // Returns false when a pending write failed.
    bool synchronize();

    // While a batch lives, changes are kept and written together when the outermost batch ends,
    // so a group of related settings costs one write of the file.
    class Batch
    {
    public:
        explicit Batch(UserDefaults& defaults) : m_defaults(defaults) { ++m_defaults.m_batchDepth; }
        ~Batch()
        {
            if (--m_defaults.m_batchDepth == 0)
                m_defaults.synchronize();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        UserDefaults& m_defaults;
    };

private:
    static QString pathFor(const QString& domain);

    void bind(const QString& domain);
    void load();
    // False when the change was refused for the reader's bounds.
    bool change(const QString& key, const QVariant& value, QString* refusal = nullptr);
    // What synchronize() does; a refusal goes to refusal when given, else it is reported.
    bool writePending(QString* refusal);

    QString m_domain;
    QString m_path;
    QVariantMap m_registered;
    QVariantMap m_values;
    QHash<QString, QVariant> m_pending; // key -> value not yet on disk; invalid means removed
    FileStamp m_stamp;                  // the file as last read or written
    int m_batchDepth = 0;
    bool m_writeFailureReported = false;
    QString m_notAFile; // why the path holds no file to read or replace; empty when it does
    bool m_searchesGlobal = false;
};
