// The bare Qt Widgets program the start benchmarks compare with: one window, shown; it prints the
// time of its first paint and ends. `bare_qt_start WIDTH HEIGHT` gives the window that size;
// `--label` first puts one line of text in it, the least a window with words pays for its fonts.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

class Window final : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), palette().window());
        if (m_painted)
            return;
        m_painted = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("shown %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    const bool label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
    if (label) {
        --argc;
        ++argv;
        (new QVBoxLayout(&window))->addWidget(new QLabel(QStringLiteral("Hello"), &window));
    }
    const int width = argc > 2 ? std::atoi(argv[1]) : 0;
    const int height = argc > 2 ? std::atoi(argv[2]) : 0;
    window.resize(width > 0 ? width : 380, height > 0 ? height : 260);
    window.show();
    return app.exec();
}
