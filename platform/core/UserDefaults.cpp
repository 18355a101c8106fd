/*
 * Keeps one domain's settings in memory and saves them as a whole to a property-list file. A
 * setter ends in change(), which updates m_values, notes the key in m_pending and, outside a
 * batch, calls writePending(). m_stamp tells whether the file differs from what was last read or
 * written; if so, load() reads it again and lays m_pending over it, so the changes of two programs
 * merge key by key. The typed getters convert what objectForKey() finds in memory and do not look
 * at this domain's file.
 */
#include "UserDefaults.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "CNumberFormat.h"
#include "DamagedFiles.h"
#include "LibraryPaths.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <plist/plist.h>

#include <cmath>
#include <limits>

namespace {

QString& configuredDomain()
{
    static QString domain;
    return domain;
}

// Through libplist and back, so stored values have one type per kind and nothing unstorable gets in.
std::optional<QVariant> canonical(const QVariant& value, QString* error)
{
    // These read back from a property list exactly as they are; the round trip through libplist
    // cost a program's start about 60,000 instructions a value.
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value;
    default:
        break;
    }
    plist_t node = PropertyList::toPlist(value, error);
    if (!node)
        return std::nullopt;
    std::optional<QVariant> result = PropertyList::fromPlist(node, error);
    // The node belongs to this function; the result was built from it, so it is freed only after
    // the conversion.
    plist_free(node);
    return result;
}

// Decides by the first character that is left after spaces, one sign and zeros: " +007" stops at 7
// and is true, "0.5" stops at the point and is false, and "000" runs out and is false.
bool boolFromString(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// Reads leading digits and ignores the rest: "42px" gives 42, and text without leading digits
// gives 0. Numbers too large for the type stop at its limits.
qint64 integerFromString(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    // Accumulated as a negative number, whose range includes the minimum.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    bool saturated = false;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined. With value at
        // -922337203685477580, digit 8 gives a bound of -922337203685477580 and passes, landing
        // exactly on the minimum; digit 9 gives -922337203685477579 and saturates.
        if (value < (lowest + digit) / 10) {
            saturated = true;
            break;
        }
        value = value * 10 - digit;
    }
    if (saturated)
        return negative ? lowest : std::numeric_limits<qint64>::max();
    if (negative)
        return value;
    // The minimum has no positive counterpart, so "9223372036854775808" without a minus sign
    // becomes the maximum.
    return value == lowest ? std::numeric_limits<qint64>::max() : -value;
}

qint64 integerFromDouble(double value)
{
    if (std::isnan(value))
        return 0;
    // Casting a double outside the range is undefined. 2^63 is one past the maximum and so is
    // caught by >=, while -2^63 is itself a valid qint64 and passes the test below.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

} // namespace

QString UserDefaults::pathFor(const QString& domain)
{
    return LibraryPaths::preferences() + QLatin1Char('/') + domain + QStringLiteral(".plist");
}

UserDefaults::UserDefaults(const QString& domain)
{
    bind(domain);
}

UserDefaults::~UserDefaults()
{
    // The last chance for changes whose earlier write failed.
    if (!m_pending.isEmpty())
        synchronize();
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults instance(applicationDomain());
    const QString domain = applicationDomain();
    // The path is compared as well as the domain, because it can change while the domain's name
    // stays the same.
    if (instance.m_domain != domain || instance.m_path != pathFor(domain))
        instance.bind(domain);
    // A program whose own domain is the global one must not search it a second time.
    instance.m_searchesGlobal = domain != globalDomain();
    return instance;
}

// m_searchesGlobal stays false for this object, which is what ends the lookup that objectForKey()
// passes on to it.
UserDefaults& UserDefaults::global()
{
    static UserDefaults instance(globalDomain());
    if (instance.m_path != pathFor(globalDomain()))
        instance.bind(globalDomain());
    return instance;
}

void UserDefaults::setApplicationDomain(const QString& domain)
{
    configuredDomain() = domain;
}

QString UserDefaults::applicationDomain()
{
    const QString& domain = configuredDomain();
    return domain.isEmpty() ? QCoreApplication::applicationName() : domain;
}

// Pending changes are first written to the old file. Those that still could not be saved are
// dropped, as they would otherwise end up in the new domain's file. Registered defaults stay.
void UserDefaults::bind(const QString& domain)
{
    if (!m_pending.isEmpty())
        synchronize();
    m_pending.clear();
    m_domain = domain;
    m_path = pathFor(domain);
    load();
}

void UserDefaults::load()
{
    // Taken before the read, so that a change made during it shows up as a different stamp at the
    // next check.
    m_stamp = FileStamp::of(m_path);
    m_values.clear();
    QString notAFile;
    if (!m_stamp.missing()) {
        QString error;
        BoundedFile::Failure failure = BoundedFile::Failure::None;
        const std::optional<QByteArray> bytes = BoundedFile::read(m_path, kMaxBytes, &error, &failure);
        std::optional<QVariant> root;
        if (bytes) {
            QString reason;
            root = PropertyList::fromData(*bytes, &reason);
            if (!root)
                error = QStringLiteral("%1: %2").arg(m_path, reason);
        }
        // Three ways on: a dictionary is taken over, something that is no ordinary file is left in
        // place and blocks writing through m_notAFile, and damaged content is set aside. A read
        // that fails as Missing, with no error in the stamp, matches none of them and leaves the
        // settings empty without a report.
        if (root && root->typeId() == QMetaType::QVariantMap) {
            m_values = root->toMap();
        } else if (!bytes && (failure == BoundedFile::Failure::NotRegular || m_stamp.error != 0)) {
            // Not a file a damaged one could be told from: it stays, and is not written over.
            notAFile = error.startsWith(m_path + QStringLiteral(": ")) ? error.mid(m_path.size() + 2) : error;
        } else if (bytes || failure != BoundedFile::Failure::Missing) {
            // Kept for the user rather than written over by the next change.
            DamagedFiles::setAside(m_path, root ? QObject::tr("it holds no dictionary") : error);
            // The path has changed through the move; with the old stamp the next check would load
            // again for nothing.
            m_stamp = FileStamp::of(m_path);
        }
    }
    // load() can run many times while the obstacle stays, so only a new reason is reported.
    if (!notAFile.isEmpty() && notAFile != m_notAFile)
        DamagedFiles::report(QObject::tr("The settings file \"%1\" %2. It was left as it is and the defaults are used "
                                         "instead; changes to the settings are not saved while it is there.")
                                 .arg(QDir::toNativeSeparators(m_path), notAFile));
    m_notAFile = notAFile;
    // Changes not yet on disk win over what was just read; an invalid value stands for a removal.
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        if (it.value().isValid())
            m_values.insert(it.key(), it.value());
        else
            m_values.remove(it.key());
    }
}

bool UserDefaults::synchronize()
{
    return writePending(nullptr);
}

bool UserDefaults::writePending(QString* refusal)
{
    // Must come before the write, which replaces the whole file: without it, keys that another
    // program saved meanwhile would be lost.
    if (!(FileStamp::of(m_path) == m_stamp))
        load();
    if (m_pending.isEmpty())
        return true;
    // The changes stay pending until load() finds that the obstacle has gone.
    if (!m_notAFile.isEmpty())
        return false;
    QString error;
    const std::optional<QByteArray> xml = PropertyList::toXml(m_values, &error, kMaxBytes);
    if (!xml) {
        // A file past the reader's bounds would be set aside at the next start with every other
        // setting in it: the changes go instead, and the file stays as it is.
        m_pending.clear();
        // With nothing pending any more, this brings m_values back to what the file holds, undoing
        // the refused change in memory too.
        load();
        if (refusal)
            *refusal = error;
        else
            DamagedFiles::report(QObject::tr("Your change to the settings was not kept: %1.").arg(error));
        return false;
    }
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()) || !AtomicFile::writeFile(m_path, *xml, &error)) {
        // Told once; the changes stay pending and the next change tries again.
        if (!m_writeFailureReported)
            DamagedFiles::report(QObject::tr("Your settings could not be saved. %1")
                                     .arg(error.isEmpty() ? QDir::toNativeSeparators(m_path) : error));
        m_writeFailureReported = true;
        return false;
    }
    m_writeFailureReported = false;
    m_pending.clear();
    // Without a new stamp our own write would look like another program's change at the next
    // check.
    m_stamp = FileStamp::of(m_path);
    return true;
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        QString error;
        const std::optional<QVariant> value = canonical(it.value(), &error);
        // A default that has no property-list form is skipped with a warning; the others are still
        // registered.
        if (value)
            m_registered.insert(it.key(), *value);
        else
            qWarning().noquote() << "UserDefaults: default" << it.key() << "not registered:" << error;
    }
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    const auto found = m_values.constFind(key);
    if (found != m_values.constEnd())
        return found.value();
    if (m_searchesGlobal) {
        // This lookup includes defaults registered on the global object, which therefore come
        // before the ones registered here.
        const QVariant shared = global().objectForKey(key);
        if (shared.isValid())
            return shared;
    }
    return m_registered.value(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return CNumberFormat::roundTrip(value.toDouble());
    default:
        return {};
    }
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QString:
        return boolFromString(value.toString());
    default:
        return false;
    }
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return integerFromDouble(value.toDouble());
    case QMetaType::QString:
        return integerFromString(value.toString());
    default:
        return 0;
    }
}

float UserDefaults::floatForKey(const QString& key) const
{
    return float(doubleForKey(key));
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong:
        return double(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return CNumberFormat::leadingDouble(value.toString());
    default:
        return 0.0;
    }
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // No conversion is tried: a single string is not turned into a list of one.
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

bool UserDefaults::setObject(const QString& key, const QVariant& value, QString* refusal)
{
    if (!value.isValid())
        return change(key, QVariant());
    QString error;
    const std::optional<QVariant> stored = canonical(value, &error);
    // Only the log tells the reason in this case; refusal is left untouched.
    if (!stored) {
        qWarning().noquote() << "UserDefaults: not storing" << key << ":" << error;
        return false;
    }
    return change(key, *stored, refusal);
}

void UserDefaults::setBool(const QString& key, bool value)
{
    // bool, qint64 and double are canonical types already, so these setters skip canonical() and
    // go straight to change().
    change(key, QVariant(value));
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    change(key, QVariant(value));
}

void UserDefaults::setFloat(const QString& key, float value)
{
    change(key, QVariant(double(value)));
}

void UserDefaults::setDouble(const QString& key, double value)
{
    change(key, QVariant(value));
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    change(key, QVariant());
}

bool UserDefaults::change(const QString& key, const QVariant& value, QString* refusal)
{
    // Setting what the file already holds writes nothing: programs store their settings at every
    // start, and a write waits for the disk. What the file holds now, that is: another program
    // may have changed it.
    if (!(FileStamp::of(m_path) == m_stamp))
        load();
    const auto held = m_values.constFind(key);
    // The types are compared as well because QVariant treats numbers of different types as equal:
    // storing true over an integer 1 is a change and must be written.
    const bool unchanged = held == m_values.cend()
        ? !value.isValid()
        : value.isValid() && held->metaType() == value.metaType() && *held == value;
    // m_values already contains pending changes, so an equal value may not be on disk yet. Setting
    // it once more is then a new try at writing.
    if (unchanged && !m_pending.contains(key))
        return true;
    if (value.isValid())
        m_values.insert(key, value);
    else
        m_values.remove(key);
    // One entry for each key, so the last of several changes in a batch is the one that counts.
    m_pending.insert(key, value);
    // writePending() gives false both for a failed save and for a refusal, but only a refusal
    // empties m_pending. A key still waiting there was accepted and will be tried again, so the
    // answer is true. Inside a batch nothing is written yet, and a refusal is reported when the
    // batch ends.
    if (m_batchDepth == 0)
        return writePending(refusal) || m_pending.contains(key);
    return true;
}
