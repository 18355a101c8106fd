#pragma once

#include "CommandGatherer.h"
#include "KeypadWindow.h"
#include "TapeManager.h"
#include "QtPrinters.h"
#include "engine/KeypadFakes.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A keypad window with fake list, recorder and constants table, driven by key names.
class KeypadFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Presses the keys of a space-separated sequence (see KeypadFixture.cpp for the names).
    void press(const QString& sequence);
    void press1(const QString& key);
    QString display() const;
    QString indicator() const;
    // Everything written to the tape since SetUp (or the last takeTape()).
    QString takeTape();

    std::unique_ptr<KeypadWindow> window;
    CommandGatherer* engine = nullptr;
    FakeRecorder recorder;
    FakeList list;
    FakeConstants constants;
    int tapeStart = 0;
};
