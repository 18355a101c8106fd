#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class KavelController;

// The add-link entry on the session bus (interface "org.desksuite.KavelDock" at "/KavelDock"),
// what the Services menu was to other applications: a desktop shortcut runs
// "kaveldock-addlink", which calls AddLink with the selected text. The same name makes KavelDock
// one instance per session: a second start hands its files over with OpenFiles and ends.
class KavelServiceProvider : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.desksuite.KavelDock")
public:
    explicit KavelServiceProvider(KavelController& controller, QObject* parent = nullptr)
        : QObject(parent), m_controller(controller)
    {
    }

public slots:
    // Answers at once; the panel (or the alert that no dock is open) follows from the event loop,
    // so a caller never waits on a person.
    void AddLink(const QString& text);
    // The files a second start of KavelDock was given (absolute paths): docks are opened or
    // brought to the front, skins installed. Answers at once, like AddLink.
    void OpenFiles(const QStringList& paths);

private:
    KavelController& m_controller;
};
