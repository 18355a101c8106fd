/*
 * Checks how typed sizes and names are accepted, converted and shown again, and how a small table
 * of rows answers for rows it does not have. The size tests follow a text through its stages:
 * allowed while typing, committed to a value, formatted for display and read back. They run once
 * per locale, and the fixture switches Qt's process-wide default locale around each of them,
 * because the formatter takes no locale argument. The name and table tests do not depend on that
 * setting.
 */
#include "DataSource.h"
#include "Formatters.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(IntegerFormatter, AMinusIsKeptAsText)
{
    QVariant minus;
    // The commit stores the text -3 rather than a number, so floatValue has to cope with both
    // kinds of value.
    IntegerFormatter::getObjectValue(&minus, QStringLiteral("-3"));
    EXPECT_DOUBLE_EQ(IntegerFormatter::floatValue(minus), -3.0);
}

// Sizes are typed and read in the user's locale: its decimal separator, and no group separators
// (a comma that is one would turn 12,5 into 125).
class IntegerFormatterLocale : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    // The default locale belongs to the whole process; left as it was, it would leak into
    // whichever test runs next.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    // Reads the default that SetUp has just installed, so it is meaningful inside a running test
    // and not while the parameters are being listed.
    bool comma() const { return QLocale().decimalPoint() == QLatin1String(","); }
};

// Keystrokes: digits and the locale's own decimal separator, once; the other mark would be read as
// another number (a group separator) or not at all, so it is refused like a letter.
TEST_P(IntegerFormatterLocale, KeystrokesTakeOnlyTheLocalesDecimalSeparator)
{
    const QString decimal = comma() ? QStringLiteral(",") : QStringLiteral(".");
    const QString other = comma() ? QStringLiteral(".") : QStringLiteral(",");
    struct Partial { QString text; bool valid; };
    // An unfinished entry such as 12 followed by the separator has to pass, or 12.5 could never be
    // typed. A minus is refused here although a commit accepts -3. Digits outside ASCII and spaces
    // of either kind, including the narrow one in the 1 234 row, are refused too.
    const Partial partials[] = {
        {QString(), true}, {QStringLiteral("12"), true}, {QStringLiteral("12") + decimal, true},
        {QStringLiteral("12") + decimal + QStringLiteral("5"), true}, {decimal + QStringLiteral("5"), true},
        {QStringLiteral("12") + other, false}, {QStringLiteral("12") + other + QStringLiteral("5"), false},
        {QStringLiteral("1") + decimal + QStringLiteral("2") + decimal, false},
        {QStringLiteral("12a"), false}, {QStringLiteral("-"), false}, {QStringLiteral("1-"), false},
        {QStringLiteral("a1"), false}, {QStringLiteral("1 2"), false}, {QStringLiteral("1\u202f234"), false},
        {QStringLiteral("\u0661\u0662"), false},
    };
    for (const Partial& p : partials)
        EXPECT_EQ(IntegerFormatter::isPartialStringValid(p.text), p.valid) << p.text.toStdString();
    // What a field accepts keystroke by keystroke it can read.
    QVariant value;
    EXPECT_TRUE(IntegerFormatter::getObjectValue(&value, QStringLiteral("12") + decimal + QStringLiteral("5")));
    EXPECT_EQ(IntegerFormatter::example(), QStringLiteral("12") + decimal + QStringLiteral("5"));
}

TEST_P(IntegerFormatterLocale, CommitsAndShowsInTheUsersLocale)
{
    const QString decimal = comma() ? QStringLiteral("12,5") : QStringLiteral("12.5");
    const QString other = comma() ? QStringLiteral("12.5") : QStringLiteral("12,5");
    struct Commit { QString text; bool accepted; QVariant value; };
    // Empty text is accepted and gives an empty string, not an invalid value. With a decimal comma
    // 1.234 is refused outright, because reading its point as a group separator would silently
    // make it 1234.
    const Commit commits[] = {
        {QString(), true, QString()},
        {decimal, true, 12.5},
        {QStringLiteral("4"), true, 4.0},
        {QStringLiteral("-3"), true, QStringLiteral("-3")},
        {decimal + QLatin1Char('x'), false, QVariant()},
        {other, false, QVariant()},
        {comma() ? QStringLiteral("1.234") : QStringLiteral("1,234"), false, QVariant()},
    };
    for (const Commit& c : commits) {
        SCOPED_TRACE(c.text.toStdString());
        // A marker value shows that a refused text leaves the caller's variable alone.
        QVariant value = QStringLiteral("untouched");
        EXPECT_EQ(IntegerFormatter::getObjectValue(&value, c.text), c.accepted);
        if (c.accepted)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(value, QVariant(QStringLiteral("untouched")));
    }
    EXPECT_DOUBLE_EQ(IntegerFormatter::floatValue(QString(decimal)), 12.5);

    EXPECT_EQ(IntegerFormatter::stringForObjectValue(12.5), comma() ? QStringLiteral("12,50") : QStringLiteral("12.50"));
    // Two decimals and no group separator: German shows 2048,00 and not 2.048,00, which the
    // formatter would itself refuse to read.
    EXPECT_EQ(IntegerFormatter::stringForObjectValue(2048.0), comma() ? QStringLiteral("2048,00") : QStringLiteral("2048.00"));
    EXPECT_EQ(IntegerFormatter::stringForObjectValue(QStringLiteral("-3")), QStringLiteral("-3"));
    // An invalid value gives a null string, which differs from the empty string that an emptied
    // field commits.
    EXPECT_TRUE(IntegerFormatter::stringForObjectValue(QVariant()).isNull());
    // What it shows it reads back.
    QVariant shown;
    ASSERT_TRUE(IntegerFormatter::getObjectValue(&shown, IntegerFormatter::stringForObjectValue(1234.5)));
    EXPECT_DOUBLE_EQ(IntegerFormatter::floatValue(shown), 1234.5);
}

// C covers the decimal point, and the other three cover the comma branch of each expectation.
INSTANTIATE_TEST_SUITE_P(Locales, IntegerFormatterLocale, ::testing::Values("C", "de_DE", "fr_FR", "es_ES"));

TEST(NameFormatter, RefusesSlashBarAndFullStopAnywhere)
{
    struct Case { const char* text; int maxLength; bool valid; };
    // A maxLength of 0 means no limit. With 27 the limit is inclusive: 27 digits pass and 28 fail.
    // The accented pair repeats this with text whose UTF-8 form is longer, so counting UTF-8 bytes
    // would wrongly refuse the first of them.
    const Case cases[] = {
        {"", 0, true}, {"Photos", 0, true}, {"My Disk 2", 0, true},
        {"a/", 0, false}, {"a|", 0, false}, {"a.", 0, false},
        {"a/b", 0, false},       // a pasted name is checked whole, not by its last character
        {"x.dmg", 0, false},
        {"123456789012345678901234567", 27, true},
        {"1234567890123456789012345678", 27, false},
        {"\xc3\xa9t\xc3\xa9 \xc3\xa0 la plage \xe2\x80\xa6 \xc3\xa9t\xc3\xa9 \xc3\xa0 la p", 27, true},  // 27 bytes in Mac OS Roman, 35 in UTF-8
        {"\xc3\xa9t\xc3\xa9 \xc3\xa0 la plage \xe2\x80\xa6 \xc3\xa9t\xc3\xa9 \xc3\xa0 la pl", 27, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameFormatter::isPartialStringValid(QString::fromUtf8(c.text), c.maxLength), c.valid) << c.text;
    QVariant value;
    EXPECT_TRUE(NameFormatter::getObjectValue(&value, QStringLiteral("Name")));
    EXPECT_EQ(value, QVariant(QStringLiteral("Name")));
    QString error;
    // Without a place to put the value the conversion fails and explains itself through the error
    // text, rather than writing through the null pointer.
    EXPECT_FALSE(NameFormatter::getObjectValue(nullptr, QStringLiteral("Name"), &error));
    EXPECT_EQ(error, QStringLiteral("Couldn't convert to string"));
}

TEST(DataSource, RowsAndRefusedRows)
{
    DataSource source;
    EXPECT_EQ(source.numberOfRows(), 0);
    source.putData({QVariantMap{{"lang", "English"}}, QVariantMap{{"lang", "French"}}, QVariantMap{{"lang", "German"}}});
    EXPECT_EQ(source.numberOfRows(), 3);
    EXPECT_EQ(source.objectValue(QStringLiteral("lang"), 1), QVariant(QStringLiteral("French")));
    // Rows count from 0, so with three rows 3 is the first one past the end. Reading there, or at
    // -1, gives an invalid QVariant.
    EXPECT_FALSE(source.objectValue(QStringLiteral("lang"), 3).isValid());
    EXPECT_FALSE(source.objectValue(QStringLiteral("lang"), -1).isValid());
    // Writing one past the end is refused and does not append a row, as the unchanged count
    // confirms.
    EXPECT_FALSE(source.setObjectValue(QStringLiteral("x"), QStringLiteral("lang"), 3));
    EXPECT_EQ(source.numberOfRows(), 3);
    EXPECT_TRUE(source.setObjectValue(QStringLiteral("Dutch"), QStringLiteral("lang"), 2));
    EXPECT_EQ(source.objectValue(QStringLiteral("lang"), 2), QVariant(QStringLiteral("Dutch")));
    // getDataPtr hands out the live list and not a copy: removing a row through it changes what
    // numberOfRows reports.
    source.getDataPtr().removeFirst();
    EXPECT_EQ(source.numberOfRows(), 2);
    source.clearTable();
    EXPECT_EQ(source.numberOfRows(), 0);
}
