/*
 * Sets HOME and the platform first, then builds the application, then runs the benchmarks; an
 * unrecognized argument returns 1 and skips `finish`.
 */
#include "BenchMain.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>

int runQtBenchmarks(int argc, char** argv, const std::function<void()>& prepare,
                    const std::function<void()>& finish)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    if (prepare)
        prepare();
    QApplication app(argc, argv);
    // On Unix the QApplication constructor adopts the environment's locale, so this has to come
    // after it.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish)
        finish();
    return 0;
}
