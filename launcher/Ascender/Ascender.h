#pragma once

#include <QString>

// Opens one item with administrator rights: the desktop's own privilege prompt (pkexec with the
// polkit action "org.desksuite.ascender.open") runs the fixed helper inside Ascender's bundle,
// which takes exactly one absolute path and opens it. The path reaches the helper as one
// argument through the tool runner, never through a shell, and no password is ever asked for in
// a window of ours.
class Ascender
{
public:
    enum class Outcome {
        Opened,
        Dismissed,     // the prompt was dismissed: nothing to say
        NotAuthorised, // refused, or polkit does not know the action
        NoAgent,       // no authentication agent runs to ask for the password
        Missing,       // no pkexec, no installed action or no helper
        Failed         // the helper could not open the item
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString message; // for the user; empty for Opened and Dismissed
    };

    static inline const QString kActionId = QStringLiteral("org.desksuite.ascender.open");
    static inline const QString kPolicyFile = QStringLiteral("org.desksuite.ascender.policy");
    static inline const QString kHelperName = QStringLiteral("ascender-open");
    static inline const QString kSystemActionsFolder = QStringLiteral("/usr/share/polkit-1/actions");

    // helper: the helper program; actionsFolder: where polkit reads its actions.
    explicit Ascender(const QString& helper, const QString& actionsFolder = kSystemActionsFolder);

    // The helper inside the bundle at that folder (canonical, as the installed action names it).
    static QString helperInBundle(const QString& bundlePath);

    Result openItemAtPathAsRoot(const QString& path) const;

    // pkexec's own exit statuses.
    static constexpr int kDismissedStatus = 126;
    static constexpr int kNotAuthorisedStatus = 127;

private:
    QString m_helper;
    QString m_actionsFolder;
};
