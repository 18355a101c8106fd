#pragma once

#include <QObject>
#include <QString>

class KavelController;

// The add-link entry on the session bus (interface "org.desksuite.KavelDock" at "/KavelDock"),
// what the Services menu was to other applications: a desktop shortcut runs
// "kaveldock-addlink", which calls AddLink with the selected text.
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

private:
    KavelController& m_controller;
};
