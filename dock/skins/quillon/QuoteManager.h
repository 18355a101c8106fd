#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <random>

// The quotation skin's quotes: ten built-in ones, or the user's own list kept in the quotes file
// (~/Library/KavelDock/Quillon/Quotes.quillon, an XML property list: an array of dictionaries
// with the strings "Quote" and "Author"). Picks one at random and formats it for the balloon.
// No widgets: the skin puts the text where it belongs.
class QuoteManager
{
public:
    static inline const QString kQuoteKey = QStringLiteral("Quote");
    static inline const QString kAuthorKey = QStringLiteral("Author");
    // Longest quote and author shown; the stored text is kept whole.
    static constexpr int kMaxShownQuote = 600;
    static constexpr int kMaxShownAuthor = 120;
    // A quotes file beyond these is not read.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr int kMaxQuotes = 10000;

    struct Quote
    {
        QString quote;
        QString author;
        friend bool operator==(const Quote&, const Quote&) = default;
    };

    // Asked at every load: true when the built-in quotes are to be used. Without one the quotes
    // file is used (as at the store's very first load).
    using DefaultsSetting = std::function<bool()>;

    // The generator is seeded once per launch unless a seed is given (tests).
    explicit QuoteManager(DefaultsSetting useDefaultQuotes = {}, std::optional<quint32> seed = std::nullopt);

    static QString quotesFilePath();
    static QList<Quote> builtInQuotes();

    void setDefaultsSetting(DefaultsSetting useDefaultQuotes) { m_useDefaults = std::move(useDefaultQuotes); }

    // Loads what the setting asks for. A quotes file that cannot be read as quotes is set aside as
    // damaged and replaced by the built-in quotes.
    void checkAndLoadQuotes();
    // A random quote formatted for the balloon: the quote, two line breaks, "--", the author.
    // Reloads first when the loaded flag was cleared.
    QString getQuote();
    // The quote getQuote last chose.
    Quote lastQuote() const { return m_last; }

    // Appends and writes the file; false when the file could not be written (the quote stays).
    bool addQuote(const Quote& quote);
    // Removes the quote at the index and writes the file; nothing while fewer than two quotes
    // are held or the index is out of range. False only when writing failed.
    bool deleteQuote(int index);
    // Writes the whole list, creating the folder when missing; false (error set) on failure.
    bool saveToFile(QString* error = nullptr) const;

    const QList<Quote>& getQuotesArray() const { return m_quotes; }
    bool quotesLoaded() const { return m_loaded; }
    void setQuotesLoaded(bool loaded) { m_loaded = loaded; }

    static QString format(const Quote& quote);
    // Reads a quotes file: nothing (with the reason) when it is not a non-empty array of quote
    // dictionaries.
    static std::optional<QList<Quote>> readQuotesFile(const QString& path, QString* error = nullptr);
    static std::optional<QList<Quote>> parseQuotes(const QByteArray& bytes, QString* error = nullptr);

private:
    void loadFromFile();

    DefaultsSetting m_useDefaults;
    QList<Quote> m_quotes;
    bool m_loaded = false;
    Quote m_last;
    std::mt19937 m_random;
};
