#pragma once

#include "UserDefaults.h"

#include <QObject>
#include <memory>

// Settings a program stores while it starts are written in one write once its first window has
// been drawn: a new user's first start would otherwise wait for the disk before showing anything.
// Nothing is lost: a program that ends before drawing writes them as this goes. Make one before
// the program's windows, after its settings domain is set, and keep it while the program runs.
class StartSettingsBatch : public QObject
{
public:
    explicit StartSettingsBatch(UserDefaults& defaults);
    ~StartSettingsBatch() override;

    // Whether the start's settings are still held back.
    bool isHolding() const { return m_batch != nullptr; }

private:
    void release();

    std::unique_ptr<UserDefaults::Batch> m_batch;
};
