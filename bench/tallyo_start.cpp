// Times Tallyo's start: from the moment a process is started to the first paint of its keypad
// window, headless (offscreen platform). Each run is a new process; the first series starts with an
// empty HOME each time, the second with the settings the first start wrote. A bare Qt program
// (an application showing one empty window) is started in the same run, and the ratio printed; so is
// the same program with one text field, whose first paint also needs the fonts set up.
//
//   tallyo_start_bench [runs]      (10 runs per series unless given)
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>
#include <optional>
#include <vector>

#include "TallyoApplication.h"

namespace {

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The class of the window whose first paint ends the child's start.
const char* watchedClass = "KeypadWindow";

// In the child: prints the time of the keypad window's first paint, then ends the program.
class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window()->inherits(watchedClass)) {
            m_seen = true;
            std::printf("shown %lld\n", static_cast<long long>(monotonicNanoseconds()));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_seen = false;
};

void watchForFirstPaint()
{
    qApp->installEventFilter(new FirstPaint(qApp));
}

// The bare program: the application object and one empty window of the keypad's size.
int runBareProgram(int argc, char** argv)
{
    watchedClass = "QWidget";
    QApplication app(argc, argv);
    QWidget window;
    window.resize(223, 264);
    window.show();
    return app.exec();
}

// The bare program with one line of text: a read-only field showing "0", as the keypad's display.
// Its first paint needs the fonts set up, which the empty window's does not.
int runBareTextProgram(int argc, char** argv)
{
    watchedClass = "QWidget";
    QApplication app(argc, argv);
    QWidget window;
    window.resize(223, 264);
    auto* field = new QLineEdit(QStringLiteral("0"), &window);
    field->setReadOnly(true);
    field->setGeometry(8, 8, 176, 16);
    window.show();
    return app.exec();
}

// One start of Tallyo in a child process; milliseconds to the first paint, nothing on failure.
std::optional<double> timeOneStart(const QString& home, const char* mode = "--child")
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(mode)});

    const qint64 started = monotonicNanoseconds();
    child.start();
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "tallyo_start_bench: the child did not end normally (%s)\n",
                     qPrintable(child.errorString()));
        return std::nullopt;
    }
    const QByteArray output = child.readAllStandardOutput();
    if (!output.startsWith("shown ")) {
        std::fprintf(stderr, "tallyo_start_bench: the keypad window was never painted\n");
        return std::nullopt;
    }
    const qint64 shown = output.mid(6).trimmed().toLongLong();
    return double(shown - started) / 1e6;
}

double meanOf(const std::vector<double>& times)
{
    return std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
}

bool report(const char* title, const std::vector<double>& times)
{
    if (times.empty())
        return false;
    const double mean = meanOf(times);
    const auto [least, most] = std::minmax_element(times.begin(), times.end());
    std::printf("%-34s runs %3zu   mean %8.2f ms   min %8.2f ms   max %8.2f ms\n", title, times.size(), mean,
                *least, *most);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        qAddPreRoutine(watchForFirstPaint);
        argv[1] = argv[0];
        return TallyoApplication::run(argc - 1, argv + 1);
    }
    if (argc > 1 && std::strcmp(argv[1], "--bare-child") == 0) {
        qAddPreRoutine(watchForFirstPaint);
        argv[1] = argv[0];
        return runBareProgram(argc - 1, argv + 1);
    }
    if (argc > 1 && std::strcmp(argv[1], "--bare-text-child") == 0) {
        qAddPreRoutine(watchForFirstPaint);
        argv[1] = argv[0];
        return runBareTextProgram(argc - 1, argv + 1);
    }

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;
    if (runs < 1) {
        std::fprintf(stderr, "usage: tallyo_start_bench [runs]\n");
        return 2;
    }

    std::vector<double> first;
    std::vector<double> later;
    std::vector<double> bare;
    std::vector<double> bareText;
    QTemporaryDir keptHome;
    if (!keptHome.isValid())
        return 1;
    // One start that is not counted, so the files the series read are in the cache.
    if (!timeOneStart(keptHome.path()) || !timeOneStart(keptHome.path(), "--bare-child")
        || !timeOneStart(keptHome.path(), "--bare-text-child"))
        return 1;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir emptyHome;
        const std::optional<double> fresh = timeOneStart(emptyHome.path());
        const std::optional<double> again = timeOneStart(keptHome.path());
        const std::optional<double> plain = timeOneStart(emptyHome.path(), "--bare-child");
        const std::optional<double> plainText = timeOneStart(emptyHome.path(), "--bare-text-child");
        if (!fresh || !again || !plain || !plainText)
            return 1;
        first.push_back(*fresh);
        later.push_back(*again);
        bare.push_back(*plain);
        bareText.push_back(*plainText);
    }
    report("start with an empty HOME", first);
    report("start with settings from before", later);
    report("bare Qt program", bare);
    report("bare Qt program with a text field", bareText);
    std::printf("Tallyo / bare Qt program: %.2f (empty HOME), %.2f (settings from before)\n",
                meanOf(first) / meanOf(bare), meanOf(later) / meanOf(bare));
    std::printf("Tallyo / bare Qt program with a text field: %.2f (empty HOME), %.2f (settings from before)\n",
                meanOf(first) / meanOf(bareText), meanOf(later) / meanOf(bareText));
    return 0;
}
