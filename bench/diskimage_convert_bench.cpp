// Converting a 100 MB image to UDCO with diskimage against gzip -6 on the same bytes, in the same
// run. Prints both times (best of three) and the ratio gzip time / convert time (>= 1 is the goal).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A disk image's mix: text-like runs, incompressible runs and empty space.
void writeImage(const QString& path, qint64 size)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // A fixed seed gives the same image on every run, so results can be compared between runs.
    QRandomGenerator random(2024);
    QByteArray block(1 << 20, '\0');
    for (qint64 done = 0; done < size; done += block.size()) {
        // Blocks of 1 MB take turns: 0 is empty, 1 and 2 are text, 3 is random. The 100 blocks of
        // a 100 MB image are thus 25 empty, 50 text and 25 random.
        const int kind = int(done / block.size()) % 4;
        // The phrase has 31 characters and 7 shares no factor with 31, so the steps of 7 visit
        // them all before repeating; every 97th byte has its lowest bit flipped to break the
        // pattern.
        for (int i = 0; i < block.size(); ++i)
            block[i] = kind == 0 ? '\0' : kind == 3 ? char(random.bounded(256)) : char("the quick brown fox jumps over "[(i * 7 + done / 4096) % 31] ^ (i % 97 == 0));
        file.write(block);
    }
}

// Returns the shortest of three rounds in seconds, or -1 as soon as one round exits with an error.
double timed(const QString& program, const QStringList& args, const QString& cwd, const QString& output)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        // Each round starts without the earlier output; the one from the last round stays for main
        // to measure.
        QFile::remove(cwd + QStringLiteral("/bench.dmg"));
        QProcess process;
        process.setWorkingDirectory(cwd);
        process.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
        QElapsedTimer timer;
        timer.start();
        process.start(program, args);
        process.waitForFinished(-1);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed\n", qPrintable(program));
            return -1;
        }
        best = std::min(best, seconds);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString image = dir.path() + QStringLiteral("/source.img");
    const qint64 size = qint64(100) * 1024 * 1024;
    writeImage(image, size);
    const double convert = timed(QStringLiteral(DISKIMAGE_TOOL), {"convert", "-format", "UDCO", image, "-o", "bench"}, dir.path(), QString());
    // Must be read before the gzip rounds, since timed() deletes bench.dmg at the start of each.
    const qint64 dmgSize = QFile(dir.path() + QStringLiteral("/bench.dmg")).size();
    const double gzip = timed(QStringLiteral("gzip"), {"-6", "-c", image}, dir.path(), QString());
    if (convert <= 0 || gzip <= 0)
        return 1;
    std::printf("100 MB image: diskimage convert UDCO %.3f s (%lld bytes), gzip -6 %.3f s\n", convert,
                static_cast<long long>(dmgSize), gzip);
    // A gzip time of 4 s against 2 s for the conversion prints 2.00.
    std::printf("ratio gzip/convert: %.2f (at least 1.00 wanted)\n", gzip / convert);
    return 0;
}
