#pragma once

#include <functional>

// Runs the registered Google benchmarks as the programs run: headless, in a HOME of its own
// (so nothing touches the user's Library), with a QApplication and numbers in the C locale.
// `prepare` runs once HOME is set, before the application exists; `finish` after the runs.
int runQtBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {},
                    const std::function<void()>& finish = {});
