#include "DataSource.h"
#include "Formatters.h"

#include <gtest/gtest.h>

TEST(IntegerFormatter, KeystrokesAndCommittedText)
{
    struct Partial { const char* text; bool valid; };
    const Partial partials[] = {
        {"", true}, {"12", true}, {"12,", true}, {"12,5", true}, {"12.5", true},
        {"12a", false}, {"-", false}, {"1-", false}, {"a1", false}, {"1 2", false},
    };
    for (const Partial& p : partials)
        EXPECT_EQ(IntegerFormatter::isPartialStringValid(QString::fromUtf8(p.text)), p.valid) << p.text;

    struct Commit { const char* text; bool accepted; QVariant value; };
    const Commit commits[] = {
        {"", true, QString()},
        {"12.5", true, 12.5},
        {"4", true, 4.0},
        {"-3", true, QStringLiteral("-3")},
        {"12.5x", false, QVariant()},
        {"12,5", false, QVariant()},   // read in the C locale, whatever the user's locale
        {"1,234", false, QVariant()},
    };
    for (const Commit& c : commits) {
        SCOPED_TRACE(c.text);
        QVariant value = QStringLiteral("untouched");
        EXPECT_EQ(IntegerFormatter::getObjectValue(&value, QString::fromUtf8(c.text)), c.accepted);
        if (c.accepted)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(value, QVariant(QStringLiteral("untouched")));
    }
    QVariant minus;
    IntegerFormatter::getObjectValue(&minus, QStringLiteral("-3"));
    EXPECT_DOUBLE_EQ(IntegerFormatter::floatValue(minus), -3.0);
}

TEST(IntegerFormatter, ShowsNumbersWithTwoDecimals)
{
    EXPECT_EQ(IntegerFormatter::stringForObjectValue(12.5), QStringLiteral("12.50"));
    EXPECT_EQ(IntegerFormatter::stringForObjectValue(4.0), QStringLiteral("4.00"));
    EXPECT_EQ(IntegerFormatter::stringForObjectValue(QStringLiteral("-3")), QStringLiteral("-3"));
    EXPECT_TRUE(IntegerFormatter::stringForObjectValue(QVariant()).isNull());
}

TEST(NameFormatter, RefusesSlashBarAndFullStopAnywhere)
{
    struct Case { const char* text; int maxLength; bool valid; };
    const Case cases[] = {
        {"", 0, true}, {"Photos", 0, true}, {"My Disk 2", 0, true},
        {"a/", 0, false}, {"a|", 0, false}, {"a.", 0, false},
        {"a/b", 0, false},       // a pasted name is checked whole, not by its last character
        {"x.dmg", 0, false},
        {"123456789012345678901234567", 27, true},
        {"1234567890123456789012345678", 27, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameFormatter::isPartialStringValid(QString::fromUtf8(c.text), c.maxLength), c.valid) << c.text;
    QVariant value;
    EXPECT_TRUE(NameFormatter::getObjectValue(&value, QStringLiteral("Name")));
    EXPECT_EQ(value, QVariant(QStringLiteral("Name")));
    QString error;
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
    EXPECT_FALSE(source.objectValue(QStringLiteral("lang"), 3).isValid());
    EXPECT_FALSE(source.objectValue(QStringLiteral("lang"), -1).isValid());
    EXPECT_FALSE(source.setObjectValue(QStringLiteral("x"), QStringLiteral("lang"), 3));
    EXPECT_EQ(source.numberOfRows(), 3);
    EXPECT_TRUE(source.setObjectValue(QStringLiteral("Dutch"), QStringLiteral("lang"), 2));
    EXPECT_EQ(source.objectValue(QStringLiteral("lang"), 2), QVariant(QStringLiteral("Dutch")));
    source.getDataPtr().removeFirst();
    EXPECT_EQ(source.numberOfRows(), 2);
    source.clearTable();
    EXPECT_EQ(source.numberOfRows(), 0);
}
