/*
 * Helpers for the dockling tests: they write a minimal bundle folder, find or close visible
 * windows by object name, and capture Qt's log output. The window helpers look at the whole
 * application, so a test has to close what it opened before it counts again.
 */
#pragma once

#include "Bundle.h"
#include "Dockling.h"
#include "PropertyList.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>
#include <QtMessageHandler>

#include <functional>
#include <memory>

namespace CocoaTestSupport {

// A dockling bundle folder with the given Info entries (CFBundleIdentifier added when missing).
inline QString writeBundle(const QString& parent, const QString& name, QVariantMap info)
{
    const QString path = parent + "/" + name + ".dockling";
    QDir().mkpath(path + "/Contents/Resources");
    if (!info.contains("CFBundleIdentifier"))
        info.insert("CFBundleIdentifier", "org.desksuite.test." + name);
    PropertyList::write(info, path + "/Contents/Info.plist");
    return path;
}

// Visible top-level widgets with that object name.
inline QList<QWidget*> shown(const QString& objectName)
{
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == objectName && widget->isVisible())
            found.append(widget);
    return found;
}

inline void closeAll(const QString& objectName)
{
    for (QWidget* widget : shown(objectName))
        widget->close();
    // Qt holds back deferred deletions until control returns to an event loop; sending them here
    // destroys such windows at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Collects warnings for as long as it lives.
class LogCollector
{
public:
    // Only one collector may live at a time, since current() holds a single pointer and the
    // destructor clears it.
    LogCollector() { m_previous = qInstallMessageHandler(&LogCollector::handle); current() = this; }
    ~LogCollector()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList lines;

private:
    static LogCollector*& current()
    {
        static LogCollector* collector = nullptr;
        return collector;
    }
    // The message type is ignored, so debug output is collected too.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (current())
            current()->lines.append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace CocoaTestSupport
