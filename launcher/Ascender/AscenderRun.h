#pragma once

#include "Ascender.h"

#include <QString>

#include <functional>
#include <optional>

// One run of the Ascender program: ask for one item, open it as the administrator, quit.
// The person-facing parts are functions so tests can answer them.
struct AscenderRun
{
    std::function<std::optional<QString>()> chooseItem; // nothing: cancelled
    std::function<void(const QString& title, const QString& message)> alert;

    // The desktop's open dialog (one file, starting in the applications folder) and message box.
    static AscenderRun withDialogs();

    // The program's exit status: 0 when cancelled, opened or the prompt was dismissed; 1 when
    // something was missing, refused or failed (the user was told what).
    int run(const Ascender& ascender) const;
};
