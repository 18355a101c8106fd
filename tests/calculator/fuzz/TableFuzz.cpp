// Any bytes as the user's copy of a Tallyo table: read (or set aside), shown, saved.
#include "Constants.h"
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString user = QDir::homePath() + QStringLiteral("/tables");
    // The folder lives on between inputs in one process, so whatever the last input left there is
    // deleted before the new bytes are written.
    QDir(user).removeRecursively();
    QDir().mkpath(user);
    QFile file(user + QStringLiteral("/Constants.plist"));
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    Constants table(QStringLiteral("/nonexistent"), user);
    // The cap of 50 rows keeps an input that makes a very long table from slowing the run.
    for (int row = 0; row < std::min(table.rowCount(), 50); ++row)
        for (int column = 0; column < table.columnCount(); ++column)
            table.data(table.index(row, column), Qt::DisplayRole);
    return 0;
}
