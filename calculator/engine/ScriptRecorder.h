#pragma once

#include <QString>

// Receives the statements the keypad records while recording is on.
class ScriptRecorder {
public:
    virtual ~ScriptRecorder() = default;
    virtual void addCommand(const QString& word) = 0;
    virtual void addCommand(const QString& word, const QString& target) = 0;
    virtual void addCommand(const QString& word, const QString& target, const QString& arg) = 0;
    virtual void addCommand(const QString& word, const QString& target, const QString& arg,
                            const QString& mod) = 0;
};
