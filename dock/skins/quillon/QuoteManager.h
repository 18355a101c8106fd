#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <random>

class QuoteFile;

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

    // The generator is seeded once per launch unless a seed is given (tests). The quotes file is
    // the one of the current home, shared with every other store of it.
    explicit QuoteManager(DefaultsSetting useDefaultQuotes = {}, std::optional<quint32> seed = std::nullopt);
    ~QuoteManager();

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

    // Both change the quotes file as it is on disk now, whatever the setting, and write it. False
    // with the reason when the file could not be written or its reader would refuse it (too many
    // quotes, too large, none left with text); the file then stays as it was.
    bool addQuote(const Quote& quote, QString* error = nullptr);
    // Nothing while fewer than two quotes are held or the index is out of range.
    bool deleteQuote(int index, QString* error = nullptr);
    // The quote a sheet showed at that index: when the file changed since, that quote goes
    // wherever it now is, and nothing goes when it is gone.
    bool deleteQuote(int index, const Quote& shown, QString* error = nullptr);
    // Writes the file's list, creating the folder when missing; false (error set) on failure.
    bool saveToFile(QString* error = nullptr);

    // The built-in quotes or the file's, as the last load chose.
    const QList<Quote>& getQuotesArray() const;
    bool quotesLoaded() const { return m_loaded; }
    void setQuotesLoaded(bool loaded) { m_loaded = loaded; }
    // The shared store of the quotes file; its changed() tells of every change of the file.
    QuoteFile* quoteFile() const { return m_file.get(); }

    static QString format(const Quote& quote);
    // Reads a quotes file: nothing (with the reason) when it is not a non-empty array of quote
    // dictionaries.
    static std::optional<QList<Quote>> readQuotesFile(const QString& path, QString* error = nullptr);
    static std::optional<QList<Quote>> parseQuotes(const QByteArray& bytes, QString* error = nullptr);

private:
    DefaultsSetting m_useDefaults;
    std::shared_ptr<QuoteFile> m_file;
    const QList<Quote> m_builtIns;
    bool m_usingBuiltIns = false;
    bool m_loaded = false;
    Quote m_last;
    std::mt19937 m_random;
};
