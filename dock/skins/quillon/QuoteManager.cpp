#include "QuoteManager.h"

#include "BoundedFile.h"
#include "AtomicFile.h"
#include "DamagedFiles.h"
#include "LibraryPaths.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QVariantList>

namespace {

// One seed per launch, drawn the first time a store is made.
quint32 launchSeed()
{
    static const quint32 seed = std::random_device{}();
    return seed;
}

QString bounded(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    return text.left(limit - 1) + QChar(0x2026);
}

} // namespace

QuoteManager::QuoteManager(DefaultsSetting useDefaultQuotes, std::optional<quint32> seed)
    : m_useDefaults(std::move(useDefaultQuotes)), m_random(seed.value_or(launchSeed()))
{
    m_quotes = builtInQuotes();
    checkAndLoadQuotes();
}

QString QuoteManager::quotesFilePath()
{
    return LibraryPaths::library() + QStringLiteral("/KavelDock/Quillon/Quotes.quillon");
}

QList<QuoteManager::Quote> QuoteManager::builtInQuotes()
{
    return {
        {QStringLiteral("The unexamined life is not worth living."), QStringLiteral("Socrates")},
        {QStringLiteral("Well begun is half done."), QStringLiteral("Aristotle")},
        {QStringLiteral("Nothing is so difficult but that it may be found out by seeking."), QStringLiteral("Terence")},
        {QStringLiteral("It does not matter how slowly you go as long as you do not stop."), QStringLiteral("Confucius")},
        {QStringLiteral("Brevity is the soul of wit."), QStringLiteral("William Shakespeare")},
        {QStringLiteral("Lost time is never found again."), QStringLiteral("Benjamin Franklin")},
        {QStringLiteral("Simplicity is the ultimate sophistication."), QStringLiteral("Leonardo da Vinci")},
        {QStringLiteral("What we think, we become."), QStringLiteral("Gautama Buddha")},
        {QStringLiteral("Knowing others is wisdom; knowing yourself is enlightenment."), QStringLiteral("Laozi")},
        {QStringLiteral("Luck is what happens when preparation meets opportunity."), QStringLiteral("Seneca")},
    };
}

QString QuoteManager::format(const Quote& quote)
{
    return bounded(quote.quote, kMaxShownQuote) + QStringLiteral("\n\n--") + bounded(quote.author, kMaxShownAuthor);
}

std::optional<QList<QuoteManager::Quote>> QuoteManager::parseQuotes(const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QString& reason) -> std::optional<QList<Quote>> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (bytes.size() > kMaxFileBytes)
        return fail(QObject::tr("it is larger than %1 bytes").arg(kMaxFileBytes));
    QString plistError;
    const std::optional<QVariant> root = PropertyList::fromData(bytes, &plistError);
    if (!root)
        return fail(plistError);
    if (root->typeId() != QMetaType::QVariantList)
        return fail(QObject::tr("it holds no list of quotes"));
    const QVariantList list = root->toList();
    if (list.size() > kMaxQuotes)
        return fail(QObject::tr("it holds more than %1 quotes").arg(kMaxQuotes));
    QList<Quote> quotes;
    quotes.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariant& entry = list.at(i);
        if (entry.typeId() != QMetaType::QVariantMap)
            return fail(QObject::tr("entry %1 is not a quote dictionary").arg(i + 1));
        const QVariantMap map = entry.toMap();
        const QVariant text = map.value(kQuoteKey);
        const QVariant author = map.value(kAuthorKey);
        if (text.typeId() != QMetaType::QString || author.typeId() != QMetaType::QString)
            return fail(QObject::tr("entry %1 lacks a text \"Quote\" or \"Author\"").arg(i + 1));
        quotes.append({text.toString(), author.toString()});
    }
    const bool usable = std::any_of(quotes.cbegin(), quotes.cend(),
                                    [](const Quote& q) { return !q.quote.trimmed().isEmpty(); });
    if (!usable)
        return fail(QObject::tr("it holds no quote"));
    return quotes;
}

std::optional<QList<QuoteManager::Quote>> QuoteManager::readQuotesFile(const QString& path, QString* error)
{
    QString why;
    const std::optional<QByteArray> bytes = BoundedFile::read(path, kMaxFileBytes, &why);
    if (!bytes) {
        // The caller names the file.
        if (error)
            *error = why.mid(path.size() + 2);
        return std::nullopt;
    }
    return parseQuotes(*bytes, error);
}

void QuoteManager::checkAndLoadQuotes()
{
    if (m_useDefaults && m_useDefaults())
        m_quotes = builtInQuotes();
    else
        loadFromFile();
    m_loaded = true;
}

void QuoteManager::loadFromFile()
{
    const QString path = quotesFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path)) {
        QString reason;
        if (std::optional<QList<Quote>> read = readQuotesFile(path, &reason)) {
            m_quotes = *read;
            return;
        }
        // Kept for the user, not overwritten: the built-in quotes take its place.
        DamagedFiles::setAside(path, reason);
        m_quotes = builtInQuotes();
    }
    if (m_quotes.isEmpty())
        m_quotes = builtInQuotes();
    saveToFile();
}

QString QuoteManager::getQuote()
{
    if (!m_loaded)
        checkAndLoadQuotes();
    // Only quotes with text are offered; the loaders guarantee one.
    QList<int> usable;
    for (int i = 0; i < m_quotes.size(); ++i) {
        if (!m_quotes.at(i).quote.trimmed().isEmpty())
            usable.append(i);
    }
    if (usable.isEmpty()) {
        m_last = builtInQuotes().first();
        return format(m_last);
    }
    std::uniform_int_distribution<int> pick(0, int(usable.size()) - 1);
    m_last = m_quotes.at(usable.at(pick(m_random)));
    return format(m_last);
}

bool QuoteManager::addQuote(const Quote& quote)
{
    m_quotes.append(quote);
    return saveToFile();
}

bool QuoteManager::deleteQuote(int index)
{
    if (m_quotes.size() < 2 || index < 0 || index >= m_quotes.size())
        return true;
    m_quotes.removeAt(index);
    return saveToFile();
}

bool QuoteManager::saveToFile(QString* error) const
{
    const QString path = quotesFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QObject::tr("The folder of %1 cannot be made.").arg(path);
        return false;
    }
    QVariantList list;
    list.reserve(m_quotes.size());
    for (const Quote& quote : m_quotes)
        list.append(QVariantMap{{kQuoteKey, quote.quote}, {kAuthorKey, quote.author}});
    const std::optional<QByteArray> xml = PropertyList::toXml(list, error);
    return xml && AtomicFile::writeFile(path, *xml, error);
}
