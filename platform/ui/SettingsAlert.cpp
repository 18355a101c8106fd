#include "SettingsAlert.h"

#include "DamagedFiles.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

#include <memory>

namespace SettingsAlert {

namespace {

// The file a message is about: the first absolute path in it, quoted ("/a/b.plist" could not be
// read) or ending at ": " (/a/b.plist: No space left on device); the whole message when it names
// none, so that messages without a file are told once each.
QString fileNamedIn(const QString& message)
{
    for (qsizetype at = message.indexOf(QLatin1Char('/')); at >= 0; at = message.indexOf(QLatin1Char('/'), at + 1)) {
        const QChar before = at > 0 ? message.at(at - 1) : QLatin1Char(' ');
        if (before == QLatin1Char('"')) {
            const qsizetype end = message.indexOf(QLatin1Char('"'), at);
            return message.mid(at, end < 0 ? -1 : end - at);
        }
        if (before.isSpace()) {
            const qsizetype end = message.indexOf(QLatin1String(": "), at);
            return message.mid(at, end < 0 ? -1 : end - at);
        }
    }
    return message;
}

// The one alert of the program: each file once, with every different problem told about it, in
// the order they came.
struct Alert
{
    QPointer<QMessageBox> box;
    QStringList files;
    QHash<QString, QStringList> problems;

    void add(const QString& message)
    {
        if (!box) {
            files.clear();
            problems.clear();
        }
        const QString file = fileNamedIn(message);
        QStringList& told = problems[file];
        if (told.contains(message))
            return;
        if (told.isEmpty())
            files.append(file);
        told.append(message);
        QStringList lines;
        for (const QString& each : std::as_const(files))
            lines.append(problems.value(each).join(QLatin1Char(' ')));
        const QString text = lines.join(QStringLiteral("\n\n"));
        if (box) {
            box->setText(text);
            return;
        }
        box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
};

} // namespace

void install()
{
    auto alert = std::make_shared<Alert>();
    DamagedFiles::setReporter([alert](const QString& message) {
        qWarning().noquote() << message;
        // Shown from the event loop: a problem found while starting up waits for the windows.
        QTimer::singleShot(0, qApp, [alert, message] { alert->add(message); });
    });
}

} // namespace SettingsAlert
