/*
 * Picks a random quote for display and passes changes on to the shared quotes file. The
 * constructor settles through checkAndLoadQuotes() whether the built-in quotes or the file are
 * used; getQuote() then refreshes the file's list if needed, filters out blank entries, picks one
 * and formats it. parseQuotes() is the gate for reading, and QuoteFile runs its own output through
 * it before saving.
 */
#include "QuoteManager.h"

#include "BoundedFile.h"
#include "LibraryPaths.h"
#include "PropertyList.h"
#include "QuoteFile.h"

#include <QObject>
#include <QVariantList>

#include <algorithm>

namespace {

// One seed per launch, drawn the first time a store is made.
quint32 launchSeed()
{
    // Managers made without a seed of their own all start from this same value.
    static const quint32 seed = std::random_device{}();
    return seed;
}

QString bounded(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    // One character is given up for the ellipsis: 12 characters with a limit of 10 become 9 plus
    // the ellipsis.
    return text.left(limit - 1) + QChar(0x2026);
}

} // namespace

QuoteManager::QuoteManager(DefaultsSetting useDefaultQuotes, std::optional<quint32> seed)
    : m_useDefaults(std::move(useDefaultQuotes)),
      m_file(QuoteFile::forPath(quotesFilePath())),
      m_builtIns(builtInQuotes()),
      m_random(seed.value_or(launchSeed()))
{
    checkAndLoadQuotes();
}

QuoteManager::~QuoteManager() = default;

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
    // One bad entry refuses the whole file, with its position counted from 1 in the message.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariant& entry = list.at(i);
        if (entry.typeId() != QMetaType::QVariantMap)
            return fail(QObject::tr("entry %1 is not a quote dictionary").arg(i + 1));
        const QVariantMap map = entry.toMap();
        const QVariant text = map.value(kQuoteKey);
        const QVariant author = map.value(kAuthorKey);
        // Compared by type because toString() would turn a number into text; a missing key gives
        // an invalid variant and fails here too. Empty strings pass.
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
    // The reason is cut by the path's length plus two characters, so the message from BoundedFile
    // has to begin with the path and a two-character separator.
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
    // An unset callback counts as no. The setting is asked here and not again by getQuote() once
    // m_loaded is set. After a failed load() the store holds the built-in quotes, so there is
    // still a list to pick from.
    m_usingBuiltIns = m_useDefaults && m_useDefaults();
    if (!m_usingBuiltIns)
        m_file->load();
    m_loaded = true;
}

const QList<QuoteManager::Quote>& QuoteManager::getQuotesArray() const
{
    return m_usingBuiltIns ? m_builtIns : m_file->quotes();
}

QString QuoteManager::getQuote()
{
    if (!m_loaded)
        checkAndLoadQuotes();
    else if (!m_usingBuiltIns)
        m_file->reloadIfChangedOnDisk();
    const QList<Quote>& quotes = getQuotesArray();
    // Only quotes with text are offered; the loaders guarantee one.
    QList<int> usable;
    for (int i = 0; i < quotes.size(); ++i) {
        if (!quotes.at(i).quote.trimmed().isEmpty())
            usable.append(i);
    }
    // Also keeps an empty range from 0 to -1 away from the distribution below.
    if (usable.isEmpty()) {
        m_last = m_builtIns.first();
        return format(m_last);
    }
    std::uniform_int_distribution<int> pick(0, int(usable.size()) - 1);
    // pick gives a position in usable, not in quotes: with usable 0, 2, 3 a pick of 1 is quote 2.
    m_last = quotes.at(usable.at(pick(m_random)));
    return format(m_last);
}

bool QuoteManager::addQuote(const Quote& quote, QString* error)
{
    // Goes to the file even while the built-in quotes are in use, so getQuote() does not offer it
    // then.
    return m_file->add(quote, error);
}

bool QuoteManager::deleteQuote(int index, QString* error)
{
    // Without the expected quote, the index is applied to the list as it stands after the store
    // has looked at the disk again.
    return m_file->remove(index, std::nullopt, error);
}

bool QuoteManager::deleteQuote(int index, const Quote& shown, QString* error)
{
    return m_file->remove(index, shown, error);
}

bool QuoteManager::saveToFile(QString* error)
{
    return m_file->save(error);
}
