#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the warnings Qt's message handler gets while it lives, or until stop(); what it
// collected stays readable. One at a time.
class WarningCollector
{
public:
    WarningCollector()
    {
        s_warnings.clear();
        m_previous = qInstallMessageHandler(&WarningCollector::handle);
    }
    ~WarningCollector() { stop(); }
    WarningCollector(const WarningCollector&) = delete;
    WarningCollector& operator=(const WarningCollector&) = delete;

    void stop()
    {
        if (m_collecting)
            qInstallMessageHandler(m_previous);
        m_collecting = false;
    }
    QStringList warnings() const { return s_warnings; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg)
            s_warnings << message;
    }

    static inline QStringList s_warnings;
    QtMessageHandler m_previous = nullptr;
    bool m_collecting = true;
};
