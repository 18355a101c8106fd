// The diskimage tool end to end, in a temporary HOME and runtime folder, checked against Debian's
// own readers: 7-Zip and dmg2img for UDIF and hfsutils' hls for the HFS volume.
#include "HostileFiles.h"
#include "PipeWatch.h"
#include "PropertyList.h"
#include "Udif.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// The image with its one partition grown to sectors by zero-filled runs, the trailer counting them.
// Checksums are left as they were: only the size is looked at before them.
QByteArray grownTo(const QByteArray& image, quint64 sectors)
{
    // The image must be a complete UDIF file, as nothing is checked here. Its last 512 bytes are
    // the trailer, which holds the offset and length of the property list as big-endian numbers at
    // 216 and 224; the table of runs lies in that list under resource-fork, blkx, Data.
    const qsizetype trailer = image.size() - 512;
    const qint64 xmlOffset = qFromBigEndian<quint64>(image.constData() + trailer + 216);
    const qint64 xmlLength = qFromBigEndian<quint64>(image.constData() + trailer + 224);
    QVariantMap root = PropertyList::fromData(image.mid(xmlOffset, xmlLength))->toMap();
    QVariantMap fork = root.value(QStringLiteral("resource-fork")).toMap();
    QVariantList blkx = fork.value(QStringLiteral("blkx")).toList();
    QVariantMap partition = blkx.value(0).toMap();
    QByteArray mish = partition.value(QStringLiteral("Data")).toByteArray();
    // The sector count at 16 is also the first sector the new runs cover. The entry count at 200
    // includes the terminator, and entries are 40 bytes each from 204 on: with 5 entries the
    // terminator starts at 204 + 4 * 40 = 364.
    quint64 next = qFromBigEndian<quint64>(mish.constData() + 16);
    const quint32 count = qFromBigEndian<quint32>(mish.constData() + 200);
    const QByteArray terminator = mish.mid(204 + (count - 1) * 40, 40);
    // The terminator is cut off here and put back after the new runs, because a reader that stops
    // at it would miss whatever follows.
    mish.truncate(204 + (count - 1) * 40);
    quint32 added = 0;
    for (; next < sectors; ++added) {
        // One run covers at most 65536 sectors, 32 MiB. Growing 8192 sectors to 6291456 takes 96
        // runs, the last of them 57344 sectors long.
        const quint64 run = std::min<quint64>(sectors - next, 65536);
        QByteArray entry(40, '\0');
        // An entry holds its type at 0, its first sector at 8 and its sector count at 16. The rest
        // stays zero, since a zero-filled run has no bytes in the file to point to.
        qToBigEndian<quint32>(quint32(Udif::ZeroFill), entry.data());
        qToBigEndian<quint64>(next, entry.data() + 8);
        qToBigEndian<quint64>(run, entry.data() + 16);
        mish += entry;
        next += run;
    }
    mish += terminator;
    // Both totals must follow the new entries, or the table would still describe the old size and
    // hide the added runs.
    qToBigEndian<quint64>(sectors, mish.data() + 16);
    qToBigEndian<quint32>(count + added, mish.data() + 200);
    // The variant containers hand out copies, so the changed table is put back level by level,
    // from partition to blkx to fork to root. Leaving out one level would write the old table
    // again.
    partition.insert(QStringLiteral("Data"), mish);
    blkx[0] = partition;
    fork.insert(QStringLiteral("blkx"), blkx);
    root.insert(QStringLiteral("resource-fork"), fork);
    const QByteArray xml = *PropertyList::toXml(root);
    QByteArray koly = image.mid(trailer);
    // The new property list has another length, so the trailer's length field and its sector count
    // at 492 are rewritten. The offset at 216 stays right because the data in front of the list is
    // not touched.
    qToBigEndian<quint64>(quint64(xml.size()), koly.data() + 224);
    qToBigEndian<quint64>(sectors, koly.data() + 492);
    return image.left(xmlOffset) + xml + koly;
}

// How a program ended and what it printed. status stays -1 after a crash, a fatal signal or a
// timeout, so none of these can be mistaken for exit code 0.
struct Result
{
    int status = -1;
    QString out;
    QString err;
};

// Gives each test its own HOME with a runtime and a temporary folder inside, and passes them on
// through env, so that attachments, mounted volumes and temporaries of one test stay out of the
// next and vanish with home. Programs must be started through the helpers here, since only they
// hand env to the process; run() waits for the end, while the two stopped helpers send a signal on
// the way and collect the rest with ended().
class DiskImageTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir().mkpath(home.path() + QStringLiteral("/run"));
        // The XDG rules want the runtime folder open to its owner alone, so mode 0700 is set
        // whatever the umask left.
        QFile::setPermissions(home.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
        // Where hfsutils get their private folders: empty again once the tool is done.
        QDir().mkpath(home.path() + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("TMPDIR"), home.path() + QStringLiteral("/tmp"));
    }

    // An empty cwd means the home folder. If the program cannot be started or takes more than two
    // minutes, the result keeps its -1 and empty texts, and the QProcess destructor kills what
    // still runs.
    Result run(const QString& program, const QStringList& args, const QString& cwd = QString())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(cwd.isEmpty() ? home.path() : cwd);
        process.start(program, args);
        Result result;
        if (!process.waitForFinished(120000))
            return result;
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }
    // Relative names among the arguments count from cwd, which is HOME by default: "-o good"
    // therefore ends up at path("good.dmg").
    Result tool(const QStringList& args, const QString& cwd = QString()) { return run(QStringLiteral(DISKIMAGE_TOOL), args, cwd); }

    QString path(const QString& name) const { return home.path() + QLatin1Char('/') + name; }

    // A formatted, attached and filled volume, ejected: the state Diskwright converts from.
    QString makeFilledImage(const QString& volume)
    {
        const QString image = path(QStringLiteral("temp.dmg"));
        EXPECT_EQ(tool({"create", "-megabytes", "8.000000", image, "-layout", "NONE", "-zeroImage"}).status, 0);
        const Result attached = tool({"attach", "-nomount", image});
        EXPECT_EQ(attached.status, 0) << attached.err.toStdString();
        // With -nomount the device is all that attach prints, so trimming the newline is enough. A
        // mounting attach prints two lines, the device and then the folder.
        const QString device = attached.out.trimmed();
        EXPECT_EQ(tool({"format", "-v", volume, device}).status, 0);
        EXPECT_EQ(tool({"eject", device}).status, 0);
        const Result mounted = tool({"attach", image});
        EXPECT_EQ(mounted.status, 0) << mounted.err.toStdString();
        const QStringList lines = mounted.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), 2);
        const QString folder = path(QStringLiteral("Volumes/") + volume);
        EXPECT_EQ(lines.value(1), folder);
        // The files go into the mounted folder and reach the image when it is ejected, so the
        // image is of use as a source only after the eject below has succeeded.
        writeFile(folder + QStringLiteral("/Read Me.txt"), "hello from the volume\n");
        QDir().mkpath(folder + QStringLiteral("/Pictures/Old"));
        // Two folders deep and 201000 bytes long, so copying has to enter subfolders and move more
        // than a handful of blocks.
        writeFile(folder + QStringLiteral("/Pictures/Old/data.bin"), QByteArray(200000, 'x') + QByteArray(1000, '\x01'));
        const Result ejected = tool({"eject", lines.value(0)});
        EXPECT_EQ(ejected.status, 0) << ejected.err.toStdString();
        // A successful eject takes the mount folder away together with its contents.
        EXPECT_FALSE(QFileInfo::exists(folder));
        return image;
    }

    // ASSERT_TRUE needs a function that returns void, and when it fails it leaves this helper
    // only: the test counts as failed but the caller goes on. An existing file is replaced.
    static void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // hls reads the volume that hmount made current, so the three calls belong together in this
    // order. hfsutils remember that volume in a file in HOME, which is the test's own. With -R the
    // names inside subfolders are listed too, so data.bin can be looked up without its path.
    QStringList hfsListing(const QString& image)
    {
        EXPECT_EQ(run(QStringLiteral("hmount"), {image}).status, 0);
        const Result listing = run(QStringLiteral("hls"), {"-1", "-a", "-R"});
        run(QStringLiteral("humount"), {});
        return listing.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A file that cannot be opened gives an empty array, just as an empty file does.
    static QByteArray readFile(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A raw image of megabytes, patterned so that it compresses and takes a while to expand.
    QString patternedImage(const QString& name, int megabytes)
    {
        const QString image = path(name);
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Each megabyte repeats a row of 251 values shifted by its number m, so it compresses well
        // while neighbouring megabytes differ: for i = 9 the value is 279 % 251 = 28 in the first
        // and 29 in the second. Whole megabytes also make whole sectors, which convert needs in a
        // raw image.
        QByteArray block(1 << 20, '\0');
        for (int m = 0; m < megabytes; ++m) {
            for (int i = 0; i < block.size(); ++i)
                block[i] = char((i * 31 + m) % 251);
            f.write(block);
        }
        return image;
    }

    // Starts the tool, sends the signal once it reports progress and returns how it ended.
    Result stoppedAtFirstProgress(const QStringList& args, int signal = SIGTERM)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(DISKIMAGE_TOOL), args);
        // waitForReadyRead() watches the current read channel, standard output unless changed, and
        // the progress lines come on standard error.
        process.setReadChannel(QProcess::StandardError);
        QByteArray err;
        // What is read here is gone from the process's buffer, so it is collected and handed to
        // ended(), which puts it in front of the rest. The loop also ends when the tool exits or
        // stays silent for a minute.
        while (!err.contains("progress: ") && process.waitForReadyRead(60000))
            err += process.readAllStandardError();
        ::kill(pid_t(process.processId()), signal);
        return ended(process, err);
    }

    // Waits for a signalled tool and gathers its remaining output. A tool that handles the signal
    // and exits by itself gives its exit code, while one killed by the signal gives -1, so a test
    // that expects 0 or 1 also shows that the signal was handled.
    static Result ended(QProcess& process, const QByteArray& errSoFar = QByteArray())
    {
        process.waitForFinished(60000);
        Result result;
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(errSoFar + process.readAllStandardError());
        return result;
    }

    // The files in folder a process has open, those without a name among them.
    static QSet<QString> openFilesIn(qint64 pid, const QString& folder)
    {
        QSet<QString> files;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        // An entry in /proc/PID/fd that leads to a pipe, a socket or a deleted file looks like a
        // broken link, and QDir lists those only with the System filter.
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[4096];
            // readlink() adds no closing zero, so the length goes along with the buffer. A
            // descriptor closed since the listing gives -1 and leaves the path empty.
            const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), target, sizeof target);
            const QString path = n > 0 ? QFile::decodeName(QByteArray(target, n)) : QString();
            // A file without a name still shows its folder, in the manner of "/folder/#123
            // (deleted)", so the prefix finds it. The added slash keeps "results2" from matching
            // "results". A file open through two descriptors counts once, because the paths go
            // into a set.
            if (path.startsWith(folder + QLatin1Char('/')))
                files.insert(path);
        }
        return files;
    }

    // Everything in a folder, hidden names too, with sizes: what "as it was found" compares.
    static std::string snapshot(const QString& folder)
    {
        QStringList entries;
        // Sorting by name makes two snapshots comparable as text. Only the folder's own entries
        // are listed, not what lies in its subfolders.
        const QFileInfoList infos = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        // Folders are shown with -1 because the size they report depends on the file system. A 4
        // MiB blank.img reads "blank.img 4194304", and an empty folder gives an empty string.
        for (const QFileInfo& info : infos)
            entries << info.fileName() + QLatin1Char(' ') + QString::number(info.isDir() ? -1 : info.size());
        return entries.join(QStringLiteral(", ")).toStdString();
    }

    // Puts a stand-in for an hfsutils tool first on the tool's PATH: at its first run it says so
    // (the folder "started" in the returned gate) and waits for a file "go" there, then runs the
    // real tool. The stop comes while the verb is between its steps, with its files made.
    QString gateTool(const QString& tool)
    {
        const QString real = QStandardPaths::findExecutable(tool);
        const QString bin = path(QStringLiteral("bin"));
        const QString gate = path(QStringLiteral("gate"));
        QDir().mkpath(bin);
        QDir().mkpath(gate);
        // mkdir succeeds for one caller only, so it announces the first run and also makes it the
        // only one that waits. exec hands the process over to the real tool, so the arguments and
        // the exit code pass through unchanged.
        writeFile(bin + QLatin1Char('/') + tool,
                  "#!/bin/sh\n"
                  "if mkdir \"$DISKIMAGE_TEST_GATE/started\" 2>/dev/null; then\n"
                  "  while [ ! -e \"$DISKIMAGE_TEST_GATE/go\" ]; do sleep 0.01; done\n"
                  "fi\n"
                  "exec '" + QFile::encodeName(real) + "' \"$@\"\n");
        QFile::setPermissions(bin + QLatin1Char('/') + tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("DISKIMAGE_TEST_GATE"), gate);
        return gate;
    }

    // Runs the tool until the gated tool starts, sends the signal, lets the gated tool go on and
    // returns how the tool ended.
    Result stoppedAtGate(const QStringList& args, const QString& gate, int signal)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(DISKIMAGE_TOOL), args);
        EXPECT_TRUE(process.waitForStarted(60000));
        // The wait also ends when the tool exits early, so a verb that never calls the gated tool
        // fails at once and not after a minute. qWaitFor() runs the event loop, which keeps
        // process.state() up to date.
        const bool reached = QTest::qWaitFor([&] { return QFileInfo::exists(gate + QStringLiteral("/started")) || process.state() == QProcess::NotRunning; }, 60000);
        EXPECT_TRUE(reached && QFileInfo::exists(gate + QStringLiteral("/started"))) << "the gated tool never ran";
        ::kill(pid_t(process.processId()), signal);
        // The gate opens only after the signal is sent, so the signal falls within the gated step
        // and not after the verb is done.
        writeFile(gate + QStringLiteral("/go"), "");
        return ended(process);
    }

    QTemporaryDir home;
    QProcessEnvironment env;
};

} // namespace

TEST_F(DiskImageTool, EveryFormatConvertsVerifiesAndReadsBackByteForByte)
{
    // hformat stands for all of hfsutils here. 7-Zip is looked up further down, and without it
    // only its own checks are left out.
    if (QStandardPaths::findExecutable(QStringLiteral("dmg2img")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("hformat")).isEmpty())
        GTEST_SKIP() << "dmg2img and hfsutils are needed (scripts/packages.txt)";
    const QString image = makeFilledImage(QStringLiteral("Test Volume"));
    // The created image is raw, so these bytes, with the user's files written back into them, are
    // what every converted result must expand to.
    const QByteArray source = [&] { QFile f(image); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const QStringList listing = hfsListing(image);
    EXPECT_TRUE(listing.contains(QStringLiteral("Read Me.txt")));
    EXPECT_TRUE(listing.contains(QStringLiteral("data.bin")));

    // The Diskwright format titles and what the tool makes for them.
    struct Case { const char* title; const char* format; const char* output; bool udif; bool gzip; };
    // "-o Result" has no extension; the format adds it, .img for ROCo and RdWr and .dmg for UDRW
    // and UDCO. RdWr makes a plain copy without checksums, so udif is false and verify has to
    // refuse it.
    const Case cases[] = {
        {".img", "ROCo", "Result.img", true, false},
        {".img-RW", "RdWr", "Result.img", false, false},
        {".dmg-RW", "UDRW", "Result.dmg", true, false},
        {".dmg", "UDCO", "Result.dmg", true, false},
        {".dmg.gz", "UDCO", "Result.dmg", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Three cases make a Result.dmg and two a Result.img, so each gets a folder of its own.
        const QString dir = path(QStringLiteral("out") + QString::fromLatin1(c.title));
        QDir().mkpath(dir);
        const Result converted = tool({"convert", "-format", c.format, image, "-o", "Result"}, dir);
        ASSERT_EQ(converted.status, 0) << converted.err.toStdString();
        const QString output = dir + QLatin1Char('/') + QString::fromLatin1(c.output);
        ASSERT_TRUE(QFileInfo::exists(output));
        EXPECT_TRUE(converted.out.contains(QStringLiteral("File size: %1 bytes").arg(QFileInfo(output).size())));
        EXPECT_TRUE(converted.out.contains(QStringLiteral("Savings ")));

        QString udif = output;
        if (c.gzip) {
            // gzip replaces the file with Result.dmg.gz and -d brings it back, so the checks below
            // run on an image that has been through both.
            ASSERT_EQ(run(QStringLiteral("gzip"), {"--best", "--", c.output}, dir).status, 0);
            ASSERT_TRUE(QFileInfo::exists(output + QStringLiteral(".gz")));
            ASSERT_EQ(run(QStringLiteral("gzip"), {"-d", "--", QString::fromLatin1(c.output) + QStringLiteral(".gz")}, dir).status, 0);
        }
        QString raw = output;
        if (c.udif) {
            const Result verified = tool({"verify", udif});
            EXPECT_EQ(verified.status, 0) << verified.err.toStdString();
            raw = output + QStringLiteral(".raw");
            EXPECT_EQ(run(QStringLiteral("dmg2img"), {"-i", udif, "-o", raw}).status, 0);
            // 7-Zip checks every checksum, dmg2img none: both must read the image.
            if (!QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty()) {
                const Result tested = run(QStringLiteral("7z"), {"t", "-tdmg", udif});
                EXPECT_EQ(tested.status, 0) << tested.out.toStdString();
                const QString extracted = dir + QStringLiteral("/7z");
                const Result unpacked = run(QStringLiteral("7z"), {"x", "-tdmg", "-y", "-o" + extracted, udif});
                EXPECT_EQ(unpacked.status, 0) << unpacked.out.toStdString();
                const QFileInfoList files = QDir(extracted).entryInfoList(QDir::Files);
                ASSERT_EQ(files.size(), 1);
                // The comparison is wrapped in EXPECT_TRUE so that a failure does not print two
                // arrays of 8 MiB.
                EXPECT_TRUE(readFile(files.first().filePath()) == source) << "7-Zip reads other bytes";
            }
        } else {
            EXPECT_NE(tool({"verify", output}).status, 0);
        }
        // raw is dmg2img's expanded file for the UDIF formats and the output itself for RdWr, so
        // one comparison serves both.
        QFile back(raw);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_TRUE(back.readAll() == source) << "round trip differs";
        EXPECT_TRUE(hfsListing(raw).contains(QStringLiteral("Read Me.txt")));
    }
}

TEST_F(DiskImageTool, ACorruptedByteFailsVerify)
{
    const QString image = path(QStringLiteral("plain.img"));
    ASSERT_EQ(tool({"create", "-megabytes", "4", image, "-layout", "NONE", "-zeroImage"}).status, 0);
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(4096);
        // Zeros can be described without storing any bytes, so a stretch of other data gives the
        // converted image something to compress and to damage.
        f.write(QByteArray(300000, 'q'));
    }
    ASSERT_EQ(tool({"convert", "-format", "UDCO", image, "-o", "good"}).status, 0);
    ASSERT_EQ(tool({"verify", path("good.dmg")}).status, 0);
    QFile f(path(QStringLiteral("good.dmg")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(10);
    char byte = 0;
    f.getChar(&byte);
    // Reading the byte moved the position to 11, so it is set back to overwrite the same one.
    f.seek(10);
    // Flipping a single bit changes the byte whatever it was, while writing a fixed value might
    // put back what was there.
    f.putChar(char(byte ^ 0x20));
    f.close();
    const Result verified = tool({"verify", path("good.dmg")});
    EXPECT_NE(verified.status, 0);
    // Damage may show while the data is expanded or only when the checksum is compared, so either
    // message will do.
    EXPECT_TRUE(verified.err.contains(QStringLiteral("checksum")) || verified.err.contains(QStringLiteral("damaged"))) << verified.err.toStdString();
}

TEST_F(DiskImageTool, EjectNeverLosesTheUsersFiles)
{
    if (QStandardPaths::findExecutable(QStringLiteral("hformat")).isEmpty())
        GTEST_SKIP() << "hfsutils is needed";
    const QString image = path(QStringLiteral("small.dmg"));
    ASSERT_EQ(tool({"create", "-megabytes", "4", image, "-layout", "NONE", "-zeroImage"}).status, 0);
    const QString device = tool({"attach", "-nomount", image}).out.trimmed();
    ASSERT_EQ(tool({"format", "-v", "Small", device}).status, 0);
    ASSERT_EQ(tool({"eject", device}).status, 0);
    // The bytes after a good eject. Each case attaches this same image again, so neither a refused
    // nor a forced eject may change it.
    const QByteArray before = [&] { QFile f(image); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    struct Case { const char* name; const char* file; qsizetype size; };
    // Each file makes writing back fail for its own reason: 6 MiB cannot fit a 4 MiB volume, Mac
    // OS Roman has no Japanese characters, and the 41 characters of the third name exceed the 31
    // that HFS allows.
    const Case cases[] = {
        {"does not fit", "big.bin", 6 * 1024 * 1024},
        {"character Mac OS Roman lacks", "\xe6\x97\xa5\xe6\x9c\xac.txt", 10},
        {"name too long for HFS", "a-name-that-is-longer-than-thirty-one.txt", 10},
        {"31 characters but more bytes", "\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6"
                                         "\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6"
                                         "\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6"
                                         "\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result mounted = tool({"attach", image});
        ASSERT_EQ(mounted.status, 0) << mounted.err.toStdString();
        const QStringList lines = mounted.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString file = lines.value(1) + QLatin1Char('/') + QString::fromUtf8(c.file);
        writeFile(file, QByteArray(c.size, 'z'));
        const Result refused = tool({"eject", lines.value(0)});
        EXPECT_NE(refused.status, 0);
        EXPECT_FALSE(refused.err.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(file));
        // One line for the device means that the refused eject left it attached. The tab belongs
        // to the search, so that looking for /dev/disk1 does not also count /dev/disk10.
        EXPECT_EQ(tool({"info"}).out.count(lines.value(0) + QLatin1Char('\t')), 1);
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == before);
        // Forcing detaches the image but keeps the folder and its files.
        EXPECT_EQ(tool({"eject", "-force", lines.value(0)}).status, 0);
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_TRUE(tool({"info"}).out.isEmpty());
        // A forced eject leaves the folder behind, so the test clears it away before the next case
        // mounts the same volume.
        QDir(lines.value(1)).removeRecursively();
    }
}

TEST_F(DiskImageTool, RefusesDevicesItDidNotAttachAndBadArguments)
{
    struct Case { const char* name; QStringList args; };
    // A device number has one or two digits and no leading zero, so disk100 and disk01 fail by
    // their form, while disk7 is well formed but not attached. The size "4,5" fails because the
    // tool wants a decimal point.
    const Case cases[] = {
        {"unknown device", {"format", "-v", "X", "/dev/disk7"}},
        {"a real device path", {"format", "-v", "X", "/dev/sda"}},
        {"three digits", {"eject", "/dev/disk100"}},
        {"leading zero", {"eject", "/dev/disk01"}},
        {"size too large for HFS", {"create", "-megabytes", "4096", path("big.img"), "-layout", "NONE", "-zeroImage"}},
        {"size not a number", {"create", "-megabytes", "4,5", path("c.img"), "-layout", "NONE", "-zeroImage"}},
        {"unknown format", {"convert", "-format", "UDBZ", path("x"), "-o", "y"}},
        {"no verb", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = tool(c.args);
        EXPECT_NE(result.status, 0);
        EXPECT_FALSE(result.err.isEmpty());
    }
    // The size is checked before the file is made, so the refused create leaves nothing at that
    // path.
    EXPECT_FALSE(QFileInfo::exists(path("big.img")));
}

TEST_F(DiskImageTool, CreateMakesAPrivateSparseFileAndNeverOverwrites)
{
    const QString image = path(QStringLiteral("new.img"));
    ASSERT_EQ(tool({"create", "-megabytes", "4.5", image, "-layout", "NONE", "-zeroImage"}).status, 0);
    const QFileInfo info(image);
    // A megabyte is 1048576 bytes here, so 4.5 of them give 4718592.
    EXPECT_EQ(info.size(), qint64(4.5 * 1048576));
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
    // The second create asks for another size on purpose: had it replaced the file, the length
    // would now be 4194304. The size is read through a new QFileInfo because the first one may
    // answer from its cache.
    EXPECT_NE(tool({"create", "-megabytes", "4", image, "-layout", "NONE", "-zeroImage"}).status, 0);
    EXPECT_EQ(QFileInfo(image).size(), qint64(4.5 * 1048576));
}

TEST_F(DiskImageTool, ConvertRefusesAnInputItCannotIdentify)
{
    const QString plain = patternedImage(QStringLiteral("plain.img"), 4);
    ASSERT_EQ(tool({"convert", "-format", "UDCO", plain, "-o", "packed"}).status, 0);
    ASSERT_EQ(tool({"convert", "-format", "UDRW", plain, "-o", "open"}).status, 0);
    const QByteArray packed = readFile(path("packed.dmg"));
    const QByteArray open = readFile(path("open.dmg"));
    // Reads where the property list starts from the trailer, so it works on whole images only; the
    // cuts below are placed with it.
    const auto xmlOffset = [](const QByteArray& image) { return qsizetype(qFromBigEndian<quint64>(image.constData() + image.size() - 512 + 216)); };

    struct Case { const char* name; QByteArray bytes; };
    // The cuts on a sector boundary are the hard ones: their length is a multiple of 512, as a raw
    // image's is, so length alone cannot expose them. 4096 keeps data only, while xmlOffset + 512
    // keeps all the data and the first 512 bytes of the table.
    const Case cases[] = {
        {"compressed, cut in its trailer", packed.chopped(100)},
        {"compressed, cut in its table", packed.left((xmlOffset(packed) + packed.size() - 512) / 2)},
        {"compressed, cut in its data on a sector boundary", packed.left(4096)},
        {"uncompressed, cut in its table on a sector boundary", open.left(xmlOffset(open) + 512)},
        {"uncompressed, cut in its trailer", open.chopped(1)},
        {"no whole sectors", readFile(plain).left(1000)},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = path(QStringLiteral("broken.dmg"));
        QFile::remove(input);
        writeFile(input, c.bytes);
        const Result converted = tool({"convert", "-format", "UDRW", input, "-o", "out"});
        EXPECT_NE(converted.status, 0);
        // The message has to name the input, and the check after it makes sure that a refused
        // conversion leaves no result.
        EXPECT_TRUE(converted.err.contains(input)) << converted.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("out.dmg")));
    }
}

TEST_F(DiskImageTool, SavingsNeverShowNegativeZero)
{
    const QString plain = patternedImage(QStringLiteral("plain.img"), 4);
    struct Case { const char* format; const char* name; const char* savings; };
    // UDRW adds a table and a trailer to the data, so its saving is slightly negative. A value
    // such as -0.02, printed with one decimal, would read -0.0 without special care.
    const Case cases[] = {
        {"UDRW", "open", "Savings 0.0%"},   // a little larger than its input: rounds to zero
        {"RdWr", "copy", "Savings 0.0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const Result converted = tool({"convert", "-format", c.format, plain, "-o", c.name});
        ASSERT_EQ(converted.status, 0) << converted.err.toStdString();
        EXPECT_TRUE(converted.out.contains(QString::fromLatin1(c.savings))) << converted.out.toStdString();
        EXPECT_FALSE(converted.out.contains(QStringLiteral("-0.0")));
    }
}

TEST_F(DiskImageTool, VerifyReportsProgressWhenAsked)
{
    const QString plain = patternedImage(QStringLiteral("plain.img"), 8);
    ASSERT_EQ(tool({"convert", "-format", "UDCO", plain, "-o", "packed"}).status, 0);
    const Result quiet = tool({"verify", path("packed.dmg")});
    EXPECT_EQ(quiet.status, 0);
    // Without -progress a good verify must leave standard error empty, so the lines read below
    // come from that option alone.
    EXPECT_TRUE(quiet.err.isEmpty());
    const Result verified = tool({"verify", "-progress", path("packed.dmg")});
    EXPECT_EQ(verified.status, 0) << verified.err.toStdString();
    const QStringList lines = verified.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // Starting at -1 lets the first line be 0%. Each later value must be higher than the one
    // before, so a repeated percentage fails as well.
    int last = -1;
    for (const QString& line : lines) {
        ASSERT_TRUE(line.startsWith(QStringLiteral("progress: ")) && line.endsWith(QLatin1Char('%'))) << line.toStdString();
        // The prefix "progress: " is ten characters long and the sign at the end is one, so
        // "progress: 42%" gives 42.
        const int percent = line.mid(10).chopped(1).toInt();
        EXPECT_GT(percent, last);
        last = percent;
    }
    EXPECT_EQ(last, 100);
}

// What Diskwright's Cancel does (and a closed terminal, and Ctrl-C): the tool ends at its next
// chunk, says why, and leaves no expanded copy and no attachment.
TEST_F(DiskImageTool, VerifyAndAttachStopOnTerminationAndLeaveNothingBehind)
{
    // 256 MB keep the tool busy long enough for the signal to arrive during the work; a small
    // image might be done first and end with status 0.
    const QString plain = patternedImage(QStringLiteral("plain.img"), 256);
    ASSERT_EQ(tool({"convert", "-format", "UDCO", plain, "-o", "big"}).status, 0);
    const QString image = path(QStringLiteral("big.dmg"));
    struct Case { const char* name; QStringList args; int signal; };
    const Case cases[] = {
        {"verify", {"verify", "-progress", image}, SIGTERM},
        {"attach", {"attach", "-nomount", "-progress", image}, SIGTERM},
        {"attach, interrupted", {"attach", "-nomount", "-progress", image}, SIGINT},
        {"attach, hung up", {"attach", "-nomount", "-progress", image}, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result stopped = stoppedAtFirstProgress(c.args, c.signal);
        EXPECT_EQ(stopped.status, 1);
        EXPECT_TRUE(stopped.err.contains(QStringLiteral("cancelled"))) << stopped.err.toStdString();
        EXPECT_TRUE(tool({"info"}).out.isEmpty());
        // The expanded copy of a compressed image is kept as shadow-* in the runtime folder, so a
        // stopped attach must have removed its own.
        EXPECT_TRUE(QDir(home.path() + QStringLiteral("/run/diskimage")).entryList({QStringLiteral("shadow-*")}, QDir::Files).isEmpty());
    }
}

// A stopped conversion leaves the folder of its result as it found it: no expanded copy of the
// source (up to 8 GiB), no part of the result, whether it was expanding or writing.
TEST_F(DiskImageTool, ConvertStopsOnASignalAndLeavesItsFolderAsItFoundIt)
{
    const QString plain = patternedImage(QStringLiteral("plain.img"), 256);
    ASSERT_EQ(tool({"convert", "-format", "UDCO", plain, "-o", "big"}).status, 0);
    const QString folder = path(QStringLiteral("results"));
    QDir().mkpath(folder);
    // A file that was there before shows that the cleaning up takes away only what the conversion
    // made.
    writeFile(folder + QStringLiteral("/earlier.dmg"), "an earlier result");
    const std::string before = snapshot(folder);
    // filesOpen is how many different files in the results folder the tool must hold open before
    // it is stopped. For big.dmg the first is the expanded copy and the second the result, so 1
    // catches the expanding and 2 the writing; a raw source needs no copy, so its single file is
    // the result.
    struct Case { const char* name; QString source; const char* format; int filesOpen; int signal; };
    const Case cases[] = {
        {"terminated while expanding", path("big.dmg"), "UDCO", 1, SIGTERM},
        {"interrupted while writing", path("big.dmg"), "UDRW", 2, SIGINT},
        {"hung up while writing", path("big.dmg"), "RdWr", 2, SIGHUP},
        {"terminated while compressing a raw image", plain, "UDCO", 1, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral(DISKIMAGE_TOOL), {"convert", "-format", c.format, c.source, "-o", "Result"});
        ASSERT_TRUE(process.waitForStarted(60000));
        // Watching the open files finds the wanted phase on slow and fast machines alike, where a
        // fixed delay would not.
        const bool working = QTest::qWaitFor([&] {
            return openFilesIn(process.processId(), folder).size() >= c.filesOpen || process.state() == QProcess::NotRunning;
        }, 60000);
        ASSERT_TRUE(working);
        // The wait above also returns true for a tool that has already ended, so this check tells
        // the two apart before a signal is sent.
        ASSERT_EQ(process.state(), QProcess::Running) << "the conversion ended before it could be stopped";
        ::kill(pid_t(process.processId()), c.signal);
        const Result stopped = ended(process);
        EXPECT_EQ(stopped.status, 1) << stopped.err.toStdString();
        EXPECT_TRUE(stopped.err.contains(QStringLiteral("cancelled"))) << stopped.err.toStdString();
        EXPECT_EQ(snapshot(folder), before);
    }
}

// Formatting, ejecting and mounting run hfsutils step by step. A signal between the steps ends
// the verb with no temporary left: formatting and writing back finish the short step they are in
// and end whole (the image is never half replaced); mounting takes back the folder it was filling.
TEST_F(DiskImageTool, HfsVerbsStopOnASignalAndLeaveNoTemporaries)
{
    if (QStandardPaths::findExecutable(QStringLiteral("hformat")).isEmpty())
        GTEST_SKIP() << "hfsutils is needed";
    const QString image = makeFilledImage(QStringLiteral("Stopped"));
    const QString images = path(QStringLiteral("images"));
    QDir().mkpath(images);
    const QString blank = images + QStringLiteral("/blank.img");
    ASSERT_EQ(tool({"create", "-megabytes", "4", blank, "-layout", "NONE", "-zeroImage"}).status, 0);
    // The blank image is attached without mounting, which gives format a device to work on; it
    // stays attached until the eject after the block.
    const QString device = tool({"attach", "-nomount", blank}).out.trimmed();
    ASSERT_FALSE(device.isEmpty());
    const QString tmp = path(QStringLiteral("tmp"));
    {
        SCOPED_TRACE("format");
        const QString gate = gateTool(QStringLiteral("hformat"));
        const Result formatted = stoppedAtGate({"format", "-v", "Blank", device}, gate, SIGTERM);
        EXPECT_EQ(formatted.status, 0) << formatted.err.toStdString();
        // Only the image with its 4194304 bytes may be in the folder, so a temporary left beside
        // it would show up by name.
        EXPECT_EQ(snapshot(images), "blank.img 4194304");
        EXPECT_EQ(snapshot(tmp), "");
        QDir(gate).removeRecursively();
    }
    ASSERT_EQ(tool({"eject", device}).status, 0);
    // The filled image moves in beside the blank one, so a single snapshot covers both. It is not
    // attached at this point, and the attach below is given the new path.
    QFile::rename(image, images + QStringLiteral("/filled.dmg"));
    const QString filled = images + QStringLiteral("/filled.dmg");
    const QString volume = path(QStringLiteral("Volumes/Stopped"));
    {
        SCOPED_TRACE("attach");
        const QString gate = gateTool(QStringLiteral("hcopy"));
        const Result attached = stoppedAtGate({"attach", filled}, gate, SIGTERM);
        EXPECT_EQ(attached.status, 1) << attached.err.toStdString();
        EXPECT_TRUE(attached.err.contains(QStringLiteral("cancelled"))) << attached.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(volume));
        EXPECT_TRUE(tool({"info"}).out.isEmpty());
        EXPECT_EQ(snapshot(tmp), "");
        QDir(gate).removeRecursively();
    }
    {
        SCOPED_TRACE("eject");
        const Result mounted = tool({"attach", filled});
        ASSERT_EQ(mounted.status, 0) << mounted.err.toStdString();
        const QString attachedDevice = mounted.out.split(QLatin1Char('\n')).value(0);
        // The new file gives the eject something to write back, and finding it in the listing at
        // the end shows that the image was replaced as a whole.
        writeFile(volume + QStringLiteral("/New.txt"), "added while mounted\n");
        // The gate is set up only after the attach, because attach calls hcopy too and would wait
        // there with nobody to let it go on.
        const QString gate = gateTool(QStringLiteral("hcopy"));
        const Result ejected = stoppedAtGate({"eject", attachedDevice}, gate, SIGHUP);
        EXPECT_EQ(ejected.status, 0) << ejected.err.toStdString();
        // 8388608 is the 8 MiB the filled image was created with, so the write-back kept its size
        // and left no temporary beside it.
        EXPECT_EQ(snapshot(images), "blank.img 4194304, filled.dmg 8388608");
        EXPECT_EQ(snapshot(tmp), "");
        EXPECT_TRUE(tool({"info"}).out.isEmpty());
        EXPECT_TRUE(hfsListing(filled).contains(QStringLiteral("New.txt")));
    }
}

TEST_F(DiskImageTool, AttachRefusesAnImageLargerThanAnHfsVolume)
{
    const QString plain = patternedImage(QStringLiteral("plain.img"), 4);
    ASSERT_EQ(tool({"convert", "-format", "UDCO", plain, "-o", "small"}).status, 0);
    // The same image grown to 3 GiB by zero-filled runs.
    writeFile(path("claims.dmg"), grownTo(readFile(path("small.dmg")), quint64(3) << 30 >> 9));
    const Result attached = tool({"attach", "-nomount", path("claims.dmg")});
    EXPECT_NE(attached.status, 0);
    // 3 GiB are 6291456 sectors of 512 bytes, or 3221225472 bytes. Finding that number in the
    // message shows that the size caused the refusal, and not the checksums that grownTo() left
    // out of date.
    EXPECT_TRUE(attached.err.contains(QStringLiteral("expands to 3221225472 bytes"))) << attached.err.toStdString();
    EXPECT_TRUE(tool({"info"}).out.isEmpty());
    EXPECT_TRUE(QDir(home.path() + QStringLiteral("/run/diskimage")).entryList({QStringLiteral("shadow-*")}, QDir::Files).isEmpty());
}

// Devices, pipes, folders and sparse giants are refused before anything waits on them or reads them.
TEST_F(DiskImageTool, ImagesThatAreNoRegularFilesOrTooLargeAreRefused)
{
    // The limit passed along is 9 GiB plus one byte. qint64 is applied before the shift because 9
    // << 30 does not fit an int.
    const QList<HostileFiles::Case> files = HostileFiles::make(path(QStringLiteral("hostile")), QStringLiteral("image.dmg"),
                                                               (qint64(9) << 30) + 1);
    QStringList pipes;
    for (const HostileFiles::Case& file : files) {
        // The exact name picks the one pipe to watch, while the check on the message further down
        // uses contains() and so covers any case whose name mentions a named pipe.
        if (file.name == QLatin1String("named pipe"))
            pipes << file.path;
    }
    ASSERT_EQ(pipes.size(), 1);
    // The watch begins before the first verb runs, so an opening by any of the calls is counted.
    const PipeWatch watch(pipes);
    for (const HostileFiles::Case& file : files) {
        SCOPED_TRACE(file.name.toStdString());
        for (const QStringList& args : {QStringList{"verify", file.path}, QStringList{"attach", "-nomount", file.path},
                                        QStringList{"convert", "-format", "UDCO", file.path, "-o", "out"},
                                        QStringList{"flatten", file.path}, QStringList{"unflatten", file.path}}) {
            SCOPED_TRACE(args.first().toStdString());
            const Result refused = tool(args);
            EXPECT_NE(refused.status, 0);
            EXPECT_FALSE(refused.err.isEmpty());
            if (file.name.contains(QLatin1String("named pipe")))
                EXPECT_TRUE(refused.err.contains(file.path)) << "the message names the file: " << refused.err.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(path("out.dmg")));
        EXPECT_TRUE(tool({"info"}).out.isEmpty());
    }
    // Opening a pipe for reading blocks until somebody writes to it, so the tool has to tell from
    // the file's type that it must not open it at all.
    EXPECT_EQ(watch.readersSeen(), 0) << "the pipe was opened";
}
