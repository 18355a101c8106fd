/*
 * Opens one item as the administrator by running pkexec on the bundle's helper.
 * openItemAtPathAsRoot first checks the item, pkexec, the installed action file and the helper, in
 * that order, so each lack gets its own message before a password prompt can appear. It then runs
 * pkexec through the shared tool runner and turns the exit status into an outcome. The object
 * holds just two paths and keeps nothing between calls.
 */
#include "Ascender.h"

#include "ToolRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>

Ascender::Ascender(const QString& helper, const QString& actionsFolder)
    : m_helper(helper), m_actionsFolder(actionsFolder)
{
}

// canonicalFilePath is empty for a file that does not exist. The plain path is returned then, so
// the later message about a missing helper can still name it.
QString Ascender::helperInBundle(const QString& bundlePath)
{
    const QString helper = bundlePath + QStringLiteral("/Contents/Linux/") + kHelperName;
    const QString canonical = QFileInfo(helper).canonicalFilePath();
    return canonical.isEmpty() ? helper : canonical;
}

Ascender::Result Ascender::openItemAtPathAsRoot(const QString& path) const
{
    // A relative path is refused because pkexec runs the helper in another working directory,
    // where it would mean a different item.
    if (!QDir::isAbsolutePath(path) || !QFileInfo::exists(path))
        return {Outcome::Failed, QObject::tr("\u201C%1\u201D does not exist.").arg(path)};
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty())
        return {Outcome::Missing,
                QObject::tr("Opening items as the administrator needs pkexec, which is not installed. "
                            "Install it (Debian package \u201Cpkexec\u201D) and try again.")};
    const QString policy = m_actionsFolder + QLatin1Char('/') + kPolicyFile;
    // The helper sits in Contents/Linux, so going up one folder leads to Contents/Resources.
    // cleanPath folds the ".." away before the command is shown to the user.
    const QString shipped = QFileInfo(m_helper).absolutePath() + QStringLiteral("/../Resources/") + kPolicyFile;
    if (!QFileInfo::exists(policy))
        return {Outcome::Missing,
                QObject::tr("The administrator action of Ascender is not installed. As root, run:\n"
                            "cp \"%1\" %2/")
                    .arg(QDir::cleanPath(shipped), m_actionsFolder)};
    if (!QFileInfo(m_helper).isExecutable())
        return {Outcome::Missing, QObject::tr("Ascender's helper \u201C%1\u201D is missing.").arg(m_helper)};

    ToolRequest request;
    request.program = pkexec;
    request.arguments = {m_helper, path};
    const ToolResult result = ToolRunner::shared().run(request);
    if (result.outcome == ToolResult::Outcome::FailedToStart)
        return {Outcome::Missing, QObject::tr("pkexec could not be started: %1").arg(result.message)};
    if (result.outcome != ToolResult::Outcome::Finished)
        return {Outcome::Failed, QObject::tr("pkexec did not finish: %1").arg(result.message)};
    // 126 and 127 are pkexec's own answers; otherwise the helper's status is passed through, with
    // 0 for an opened item.
    switch (result.exitCode) {
    case 0: return {Outcome::Opened, {}};
    case kDismissedStatus: return {Outcome::Dismissed, {}};
    case kNotAuthorisedStatus: {
        // pkexec answers 127 both for a refusal and when no agent can ask; its own text tells which.
        const QString reason = QString::fromLocal8Bit(result.error).trimmed();
        const QString told = reason.isEmpty() ? QString() : QStringLiteral("\n\npkexec: ") + reason;
        // Without these words in its text, a 127 counts as a refusal. Either way pkexec's own
        // text, if any, is added to the message.
        if (reason.contains(QLatin1String("authentication agent"), Qt::CaseInsensitive))
            return {Outcome::NoAgent,
                    QObject::tr("No authentication agent is running, so nobody can be asked for the administrator's "
                                "password. Start your desktop's polkit authentication agent and try again.")
                        + told};
        return {Outcome::NotAuthorised,
                QObject::tr("You are not allowed to open items as the administrator, or the system does not know "
                            "Ascender's action (%1).")
                        .arg(kActionId)
                    + told};
    }
    default: {
        const QString why = QString::fromLocal8Bit(result.error).trimmed();
        return {Outcome::Failed, why.isEmpty() ? QObject::tr("The item could not be opened (status %1).").arg(result.exitCode)
                                               : why};
    }
    }
}
