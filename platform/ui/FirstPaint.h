#pragma once

#include <functional>

class QObject;
class QWidget;

// Runs `work` once, right after the first paint of `widget` (itself or a widget inside it) or,
// with no widget, of any visible window: queued, so that frame reaches the screen first. Work a
// program's first window does not need waits for this. Nothing runs once `context` is gone.
void runAfterFirstPaint(QWidget* widget, QObject* context, std::function<void()> work);
