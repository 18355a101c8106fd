#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <clocale>

// Engine tests: no GUI at all, a HOME of their own, numbers in the C locale.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
