#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Network statistics of <root>/proc/net/dev summed over every interface but the loopback, and
// the dictionary a network module reads: the amounts of the last period under "in_bytes",
// "in_packets", "in_errors", "out_bytes", "out_packets", "out_errors", "out_colls" (qint64).
class NetStatSampler
{
public:
    struct Totals
    {
        quint64 inBytes = 0, inPackets = 0, inErrors = 0;
        quint64 outBytes = 0, outPackets = 0, outErrors = 0, outColls = 0;
    };

    explicit NetStatSampler(const QString& root = QStringLiteral("/"));

    // The totals of a /proc/net/dev text; nothing when it has no interface line at all.
    static std::optional<Totals> parse(const QByteArray& text);

    // Reads the totals and puts the change since the previous sample into the dictionary
    // (a counter that went back counts 0). The dictionary object stays the same.
    const QVariantMap& sample();
    const QVariantMap& netStat() const { return m_netStat; }

private:
    std::optional<Totals> read();

    QString m_root;
    std::optional<Totals> m_last;
    QVariantMap m_netStat;
};
