#pragma once

#include "CommandGatherer.h"
#include "KeypadFakes.h"
#include "QtPrinters.h"
#include "TapeManager.h"

#include <gtest/gtest.h>
#include <memory>

// The keypad engine alone, with its tape and a fake list, recorder and constants table, driven
// by key names as the window's keys and switches send them.
class KeypadFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Presses the keys of a space-separated sequence (see KeypadFixture.cpp for the names).
    void press(const QString& sequence);
    void press1(const QString& key);
    QString display() const { return engine->displayText(); }
    QString indicator() const { return engine->pendingText(); }
    // Everything written to the tape since SetUp (or the last takeTape()).
    QString takeTape();

    std::unique_ptr<CommandGatherer> keypad;
    CommandGatherer* engine = nullptr;
    TapeManager tape;
    FakeRecorder recorder;
    FakeList list;
    FakeConstants constants;
    qsizetype tapeStart = 0;
};
