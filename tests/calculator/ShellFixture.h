#pragma once

#include "ColorWell.h"
#include "KeypadWindow.h"
#include "PreferencesPanel.h"
#include "PropertyList.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Answers a colour well's click with a set colour, or cancels when there is none.
class FakeColorChooser : public ColorChooser {
public:
    std::optional<QColor> answer;
    int asked = 0;
    std::optional<QColor> choose(QWidget*, const QColor&) override
    {
        ++asked;
        return answer;
    }
};

// One launch of the calculator's shell: keypad window, preferences panel and controller, over a
// settings store of their own that reads the settings file afresh, as a new process would.
struct Shell {
    explicit Shell(const QString& domain)
        : defaults(domain)
        , window(std::make_unique<KeypadWindow>())
        , panel(new PreferencesPanel(window.get()))
        , controller(window.get(), panel, &defaults)
    {
        controller.applicationWillFinishLaunching();
        window->show();
    }

    // The window's opacity as the native window has it (the widget rounds it to 8 bits).
    qreal alpha() const { return window->windowHandle()->opacity(); }
    bool floats() const { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

    UserDefaults defaults;
    std::unique_ptr<KeypadWindow> window;
    PreferencesPanel* panel;
    WindowController controller;
};

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override { home = TestEnvironment::freshHome(); }

    std::unique_ptr<Shell> launch() { return std::make_unique<Shell>(domain); }

    // The settings file's contents.
    QVariantMap stored() const
    {
        const std::optional<QVariant> root = PropertyList::read(home + "/Library/Preferences/" + domain + ".plist");
        return root ? root->toMap() : QVariantMap();
    }

    static QColor grey(float level) { return QColor::fromRgbF(level, level, level); }

    const QString domain = QStringLiteral("org.desksuite.Tallyo");
    QString home;
};
