#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for Qt strings; "\r" is shown as \r.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << QString(text).replace(QLatin1Char('\r'), QLatin1String("\\r")).toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            *os << ", ";
        PrintTo(list.at(i), os);
    }
    *os << '}';
}
