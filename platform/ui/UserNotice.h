#pragma once

#include <QString>

class QMessageBox;

// A notice that does not wait for the user: a header, a message and one button. It goes away when
// the button is pressed or, with a time-out above 0, by itself after that many seconds. It deletes
// itself when it closes. Main thread only.
namespace UserNotice {

// The notice on screen; its object name is "UserNotice".
QMessageBox* display(double timeoutSeconds, const QString& header, const QString& message, const QString& button);

} // namespace UserNotice
