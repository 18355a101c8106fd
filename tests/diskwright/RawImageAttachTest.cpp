// A raw HFS image through the diskimage tool's attach and eject, checked with hfsutils itself: what
// the user leaves alone keeps both forks and every attribute, and an image is rewritten only as
// the atomic writer allows (never when protected, with its mode, through its link).
#include "HfsVolume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Result
{
    // Stays -1 when a program does not start, times out or crashes, so it is never mistaken for an
    // exit code of 0.
    int status = -1;
    QString out;
    QString err;
};

// MacBinary II written by Python, apart from our own writer: hcopy -m takes it into a volume with
// both forks, type and creator, Finder flags and dates.
const char* kMacBinaryScript = R"PY(
import datetime, struct, sys
out, name, ftype, creator, flags, created, modified, data, rsrc = sys.argv[1:]
def crc16(b):
    c = 0
    for x in b:
        c ^= x << 8
        for _ in range(8):
            c = ((c << 1) ^ 0x1021) & 0xffff if c & 0x8000 else (c << 1) & 0xffff
    return c
def mac(text):
    return int((datetime.datetime.fromisoformat(text) - datetime.datetime(1904, 1, 1)).total_seconds())
data = open(data, 'rb').read()
rsrc = open(rsrc, 'rb').read()
name = name.encode('mac_roman')
flags = int(flags, 16)
h = bytearray(128)
h[1] = len(name)
h[2:2 + len(name)] = name
h[65:69] = ftype.encode('ascii')
h[69:73] = creator.encode('ascii')
h[73] = flags >> 8
h[101] = flags & 0xff
struct.pack_into('>IIII', h, 83, len(data), len(rsrc), mac(created), mac(modified))
h[122] = h[123] = 129
struct.pack_into('>H', h, 124, crc16(bytes(h[:124])))
pad = lambda b: b + bytes(-len(b) % 128)
open(out, 'wb').write(bytes(h) + pad(data) + pad(rsrc))
)PY";

// Since 37 is odd, the bytes run through all 256 values before repeating: seed 1 gives 1, 38, 75
// and so on. Two seeds below 256 differ at every position, so a fork that was swapped or shifted
// to another file's data shows up.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + seed) % 256);
    return bytes;
}

// Builds HFS volumes with hfsutils, lets the diskimage tool attach and eject them, then reads them
// again with hfsutils. The two sides run in separate environments: env for the tool, hfsEnv for
// the test's own commands. A test usually takes bytes, inode or listing before attaching and
// compares them after ejecting.
class RawImageAttach : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // hformat is looked for on behalf of all the hfsutils commands. A skip in SetUp also keeps
        // the test body from running.
        for (const char* tool : {"hformat", "python3"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << "hfsutils and python3 are needed";
        }
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(hfsHome.isValid());
        QDir().mkpath(path(QStringLiteral("run")));
        // A runtime directory is meant to be open to its owner alone, so the mode is set rather
        // than left to the umask.
        QFile::setPermissions(path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        hfsEnv = QProcessEnvironment::systemEnvironment();
        // hfsutils keeps its current volume in a file under HOME. With a HOME apart, the test's
        // hmount cannot change what the tool's side has mounted, nor the reverse.
        hfsEnv.insert(QStringLiteral("HOME"), hfsHome.path());
    }

    QString path(const QString& name) const { return home.path() + QLatin1Char('/') + name; }

    static Result run(const QString& program, const QStringList& args, const QProcessEnvironment& environment)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, args);
        // A program that reads its input meets the end of it at once instead of waiting until the
        // timeout.
        process.closeWriteChannel();
        Result result;
        if (!process.waitForFinished(120000))
            return result;
        // After a crash the exit code means nothing, so it is replaced by -1.
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }
    Result tool(const QStringList& args) { return run(QStringLiteral(DISKIMAGE_TOOL), args, env); }
    // hfsutils in a HOME of its own, on the image given.
    Result hfs(const QString& image, const QString& program, const QStringList& args)
    {
        // hcopy, hls and hmkdir work on the volume mounted last, so each command is preceded by an
        // hmount of its image. A failed mount is only noted, because ASSERT cannot be used in a
        // function that returns a value.
        const Result mounted = run(QStringLiteral("hmount"), {image}, hfsEnv);
        EXPECT_EQ(mounted.status, 0) << mounted.err.toStdString();
        return run(program, args, hfsEnv);
    }

    // An ASSERT here leaves only this helper; the calling test goes on. The file is flushed and
    // closed when f goes out of scope, before any program reads it.
    static void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
        f.write(bytes);
    }
    static QByteArray readFile(const QString& file)
    {
        QFile f(file);
        // The marker keeps a file that cannot be opened apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    // Puts a file with both forks and the given attributes on the volume, through hcopy -m.
    void addMacFile(const QString& image, const QString& hfsPath, const QStringList& attributes, const QByteArray& data,
                    const QByteArray& rsrc)
    {
        const QString bin = hfsHome.path() + QStringLiteral("/in.bin");
        writeFile(hfsHome.path() + QStringLiteral("/data"), data);
        writeFile(hfsHome.path() + QStringLiteral("/rsrc"), rsrc);
        // The header needs the bare file name, the last part of the HFS path: "Vol:Stuff:Notes"
        // gives "Notes".
        QStringList args{QStringLiteral("-c"), QString::fromLatin1(kMacBinaryScript), bin, hfsPath.section(QLatin1Char(':'), -1)};
        // The script unpacks its arguments by position, so attributes must hold exactly five
        // values: type, creator, flags in hex, creation date and modification date.
        args << attributes << hfsHome.path() + QStringLiteral("/data") << hfsHome.path() + QStringLiteral("/rsrc");
        const Result made = run(QStringLiteral("python3"), args, hfsEnv);
        ASSERT_EQ(made.status, 0) << made.err.toStdString();
        const Result copied = hfs(image, QStringLiteral("hcopy"), {QStringLiteral("-m"), bin, hfsPath});
        ASSERT_EQ(copied.status, 0) << copied.err.toStdString();
    }

    // The file as hcopy -m gives it: header (name, type, creator, flags, dates) and both forks.
    QByteArray macBinary(const QString& image, const QString& hfsPath)
    {
        const QString bin = hfsHome.path() + QStringLiteral("/out.bin");
        // Without this, a failed hcopy would leave the previous file's bytes to be returned as
        // this one's.
        QFile::remove(bin);
        const Result copied = hfs(image, QStringLiteral("hcopy"), {QStringLiteral("-m"), hfsPath, bin});
        EXPECT_EQ(copied.status, 0) << hfsPath.toStdString() << ": " << copied.err.toStdString();
        return readFile(bin);
    }

    QStringList listing(const QString& image)
    {
        // -a brings in invisible items such as the note, and -R goes into the folders. The folder
        // headings come along as lines of their own, which line() passes over unless they end in
        // the name sought.
        return hfs(image, QStringLiteral("hls"), {QStringLiteral("-l"), QStringLiteral("-a"), QStringLiteral("-R"), QStringLiteral("Vol:")})
            .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // An 8 MB volume "Vol" as a Mac left it: an application with its resources, a hidden note in a
    // folder, and a plain file.
    QString makeVolume(const QString& name = QStringLiteral("raw.img"))
    {
        const QString image = path(name);
        {
            // The inner block closes the file before hformat opens it. Resizing an empty file
            // gives 8 MB of zeros.
            QFile f(image);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            EXPECT_TRUE(f.resize(8 * 1024 * 1024));
        }
        EXPECT_EQ(run(QStringLiteral("hformat"), {QStringLiteral("-l"), QStringLiteral("Vol"), image}, hfsEnv).status, 0);
        addMacFile(image, QStringLiteral("Vol:Tool App"), {"APPL", "TOOL", "2000", "1997-03-04T05:06:07", "1997-08-09T10:11:12"},
                   pattern(5000, 1), pattern(400, 2));
        EXPECT_EQ(hfs(image, QStringLiteral("hmkdir"), {QStringLiteral("Vol:Stuff")}).status, 0);
        // The flags 4000 hold the Finder's invisible bit, which hls shows as "fi" in place of "f".
        // Its forks of 70000 and 1000 bytes differ in size and seed from the application's, so the
        // two files cannot be confused.
        addMacFile(image, QStringLiteral("Vol:Stuff:Notes"), {"TEXT", "ttxt", "4000", "1993-01-02T03:04:05", "1994-05-06T07:08:09"},
                   pattern(70000, 3), pattern(1000, 4));
        writeFile(hfsHome.path() + QStringLiteral("/plain"), "plain data\n");
        // -r copies the bytes as they are, without converting line ends, and gives the file a data
        // fork only.
        EXPECT_EQ(hfs(image, QStringLiteral("hcopy"), {QStringLiteral("-r"), hfsHome.path() + QStringLiteral("/plain"), QStringLiteral("Vol:Read Me")}).status, 0);
        return image;
    }

    // Attaches and returns {device, folder}.
    QStringList attach(const QString& image)
    {
        // The tool prints the device on one line and the folder on the next. Callers read them
        // with value(), which gives an empty string rather than failing when a line is absent.
        const Result attached = tool({QStringLiteral("attach"), image});
        EXPECT_EQ(attached.status, 0) << attached.err.toStdString();
        const QStringList lines = attached.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), 2);
        return lines;
    }

    // Writing a new file and renaming it over the image gives another inode, so an equal inode
    // shows that the image was not replaced. A failed stat gives 0.
    static ino_t inode(const QString& file)
    {
        struct stat info{};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : 0;
    }
    static mode_t mode(const QString& file)
    {
        struct stat info{};
        // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
        // sticky bits.
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    QTemporaryDir home;
    QTemporaryDir hfsHome;
    QProcessEnvironment env;
    QProcessEnvironment hfsEnv;
};

// What hls -l says of one item: "f  APPL/TOOL       400      5000 Aug  9  1997 Tool App".
QString line(const QStringList& listing, const QString& name)
{
    // The space before the name keeps "Notes" from matching an item such as "MyNotes".
    // simplified() reduces the column padding to single spaces, so the expected lines do not
    // depend on the widths.
    for (const QString& l : listing)
        if (l.endsWith(QLatin1Char(' ') + name))
            return l.simplified();
    return QStringLiteral("<none>");
}

} // namespace

TEST_F(RawImageAttach, FilesTheUserLeftAloneKeepBothForksTypeCreatorFlagsAndDates)
{
    const QString image = makeVolume();
    const QByteArray app = macBinary(image, QStringLiteral("Vol:Tool App"));
    const QByteArray notes = macBinary(image, QStringLiteral("Vol:Stuff:Notes"));
    // MacBinary has a header of 128 bytes and pads each fork to a multiple of 128: 5000 becomes
    // 5120 and 400 becomes 512.
    ASSERT_EQ(app.size(), 128 + 5120 + 512);
    const QStringList before = listing(image);
    // hls puts the resource fork's size before the data fork's, hence 400 and then 5000.
    EXPECT_EQ(line(before, QStringLiteral("Tool App")), QStringLiteral("f APPL/TOOL 400 5000 Aug 9 1997 Tool App"));
    EXPECT_EQ(line(before, QStringLiteral("Notes")), QStringLiteral("fi TEXT/ttxt 1000 70000 May 6 1994 Notes"));
    const QByteArray bytes = readFile(image);
    const ino_t file = inode(image);

    // Nothing changed: the image is not even rewritten.
    QStringList attached = attach(image);
    EXPECT_EQ(readFile(attached.value(1) + QStringLiteral("/Tool App")), pattern(5000, 1)) << "the folder shows the data fork";
    Result ejected = tool({QStringLiteral("eject"), attached.value(0)});
    ASSERT_EQ(ejected.status, 0) << ejected.err.toStdString();
    // Equal bytes alone would also result from rewriting the same content; the inode below rules
    // out a replaced file.
    EXPECT_TRUE(readFile(image) == bytes);
    EXPECT_EQ(inode(image), file);

    // Other items changed around them.
    attached = attach(image);
    const QString folder = attached.value(1);
    // A removal, an addition at the top and a new folder beside the untouched note make the eject
    // write to the volume, and to the note's own folder.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Read Me")));
    writeFile(folder + QStringLiteral("/New.txt"), "new\n");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Stuff/More")));
    writeFile(folder + QStringLiteral("/Stuff/More/inner"), "inner\n");
    ejected = tool({QStringLiteral("eject"), attached.value(0)});
    ASSERT_EQ(ejected.status, 0) << ejected.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));

    // The comparison takes in the header, so name, type, creator, flags and dates are covered
    // along with both forks. EXPECT_TRUE keeps a failure from printing kilobytes of bytes.
    EXPECT_TRUE(macBinary(image, QStringLiteral("Vol:Tool App")) == app);
    EXPECT_TRUE(macBinary(image, QStringLiteral("Vol:Stuff:Notes")) == notes);
    const QStringList after = listing(image);
    EXPECT_EQ(line(after, QStringLiteral("Tool App")), line(before, QStringLiteral("Tool App")));
    EXPECT_EQ(line(after, QStringLiteral("Notes")), line(before, QStringLiteral("Notes")));
    EXPECT_EQ(line(after, QStringLiteral("Read Me")), QStringLiteral("<none>"));
    EXPECT_TRUE(line(after, QStringLiteral("New.txt")).startsWith(QStringLiteral("f \?\?\?\?/UNIX 0 4 "))) << after.join('\n').toStdString();
    // The target "-" sends the file to standard output, where run() collects it.
    const Result inner = hfs(image, QStringLiteral("hcopy"), {QStringLiteral("-r"), QStringLiteral("Vol:Stuff:More:inner"), QStringLiteral("-")});
    EXPECT_EQ(inner.out, QStringLiteral("inner\n"));
}

TEST_F(RawImageAttach, AChangedFileKeepsItsResourceForkAndAttributes)
{
    const QString image = makeVolume();
    const QByteArray old = macBinary(image, QStringLiteral("Vol:Tool App"));
    const QStringList attached = attach(image);
    const QByteArray data = pattern(300, 9);
    // Opening for writing truncates, so the data fork shrinks from 5000 bytes to 300.
    writeFile(attached.value(1) + QStringLiteral("/Tool App"), data);
    const Result ejected = tool({QStringLiteral("eject"), attached.value(0)});
    ASSERT_EQ(ejected.status, 0) << ejected.err.toStdString();

    const QByteArray now = macBinary(image, QStringLiteral("Vol:Tool App"));
    // 300 bytes are padded to 384, three blocks of 128, while the resource fork still takes 512.
    ASSERT_EQ(now.size(), 128 + 384 + 512);
    EXPECT_EQ(now.mid(1, 64), old.mid(1, 64)) << "name";
    // Type and creator take bytes 65 to 72 and the flags' high byte is at 73; the low byte sits
    // apart at 101.
    EXPECT_EQ(now.mid(65, 10), old.mid(65, 10)) << "type, creator and Finder flags";
    EXPECT_EQ(now.at(101), old.at(101)) << "the Finder flags' low byte";
    // From offset 83 the header holds four big-endian numbers of 4 bytes: data size, resource
    // size, creation date at 91 and modification date at 95.
    EXPECT_EQ(qFromBigEndian<quint32>(now.constData() + 83), 300u);
    EXPECT_EQ(now.mid(91, 4), old.mid(91, 4)) << "creation date";
    EXPECT_NE(now.mid(95, 4), old.mid(95, 4)) << "the modification date follows the change";
    EXPECT_EQ(now.mid(128, 300), data);
    // The resource fork starts after the padded data, at 128 + 384 = 512. Only its 400 real bytes
    // are compared, not the padding.
    EXPECT_EQ(now.mid(128 + 384, 400), pattern(400, 2)) << "resource fork";
    EXPECT_TRUE(line(listing(image), QStringLiteral("Tool App")).startsWith(QStringLiteral("f APPL/TOOL 400 300 ")));
}

// Protected as the atomic writer sees it: root may write a 0444 file, the writer still refuses it.
TEST_F(RawImageAttach, AProtectedImageIsAttachedReadOnlyAndNeverRewritten)
{
    const QString image = makeVolume();
    // Protected before attaching, so the tool meets the mode at the attach itself.
    ASSERT_EQ(::chmod(QFile::encodeName(image).constData(), 0444), 0);
    const QByteArray bytes = readFile(image);
    const ino_t file = inode(image);

    const QStringList attached = attach(image);
    const QString folder = attached.value(1);
    EXPECT_FALSE(QFileInfo(folder).permissions() & QFile::WriteOwner) << "the folder is shown read-only";
    // Whoever writes into it anyway (root can) does not reach the image.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // The eject below has to succeed although the folder now differs from the volume: the change
    // is dropped, and bytes, inode and mode of the image stay the same.
    writeFile(folder + QStringLiteral("/New.txt"), "new\n");
    const Result ejected = tool({QStringLiteral("eject"), attached.value(0)});
    ASSERT_EQ(ejected.status, 0) << ejected.err.toStdString();
    EXPECT_TRUE(readFile(image) == bytes);
    EXPECT_EQ(inode(image), file);
    EXPECT_EQ(mode(image), mode_t(0444));

    // With -nomount only the device is printed, so the trimmed output is its name.
    const Result device = tool({QStringLiteral("attach"), QStringLiteral("-nomount"), image});
    ASSERT_EQ(device.status, 0) << device.err.toStdString();
    // Formatting has to fail by way of the attached device as well as directly on the file, as
    // tried next through HfsVolume.
    EXPECT_NE(tool({QStringLiteral("format"), QStringLiteral("-v"), QStringLiteral("Other"), device.out.trimmed()}).status, 0);
    EXPECT_EQ(tool({QStringLiteral("eject"), device.out.trimmed()}).status, 0);
    QString error;
    EXPECT_FALSE(HfsVolume::format(image, QStringLiteral("Other"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("read-only"))) << error.toStdString();
    EXPECT_TRUE(readFile(image) == bytes);
    EXPECT_EQ(mode(image), mode_t(0444));
}

TEST_F(RawImageAttach, AnImageProtectedWhileAttachedIsRefusedWithTheWritersMessage)
{
    const QString image = makeVolume();
    const QStringList attached = attach(image);
    // Protected only after attaching: the folder was handed out as writable, so the refusal can
    // come no earlier than the eject.
    ASSERT_EQ(::chmod(QFile::encodeName(image).constData(), 0444), 0);
    const QByteArray bytes = readFile(image);
    const QString added = attached.value(1) + QStringLiteral("/New.txt");
    writeFile(added, "new\n");

    const Result refused = tool({QStringLiteral("eject"), attached.value(0)});
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("it is read-only; its owner protected it from changes"))) << refused.err.toStdString();
    EXPECT_TRUE(readFile(image) == bytes);
    EXPECT_EQ(mode(image), mode_t(0444));
    EXPECT_TRUE(QFileInfo::exists(added)) << "the user's file stays";
    // -force lets the image go without writing the changes back. The folder with the user's file
    // remains, and the image is still as it was.
    EXPECT_EQ(tool({QStringLiteral("eject"), QStringLiteral("-force"), attached.value(0)}).status, 0);
    EXPECT_TRUE(QFileInfo::exists(added));
    EXPECT_TRUE(readFile(image) == bytes);
}

// The image keeps its mode, and one reached through a link is written where the link points.
TEST_F(RawImageAttach, EjectKeepsTheImagesModeAndLink)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("real"))));
    const QString image = makeVolume(QStringLiteral("real/raw.img"));
    // The mode is set explicitly, so the comparison after the eject does not depend on the umask
    // under which the image was made.
    ASSERT_EQ(::chmod(QFile::encodeName(image).constData(), 0644), 0);
    const QString link = path(QStringLiteral("link.img"));
    // The target is relative and is resolved from the link's own folder, the home, not from the
    // working directory.
    ASSERT_TRUE(QFile::link(QStringLiteral("real/raw.img"), link));

    const QStringList attached = attach(link);
    writeFile(attached.value(1) + QStringLiteral("/New.txt"), "new\n");
    const Result ejected = tool({QStringLiteral("eject"), attached.value(0)});
    ASSERT_EQ(ejected.status, 0) << ejected.err.toStdString();

    // A rename onto the path as given would have put a plain file in the link's place and left the
    // real image without the change.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(link), image);
    EXPECT_EQ(mode(image), mode_t(0644));
    EXPECT_NE(line(listing(image), QStringLiteral("New.txt")), QStringLiteral("<none>"));
    // Hidden entries are listed too, since a temporary file may well have a name that starts with
    // a dot.
    EXPECT_EQ(QDir(path(QStringLiteral("real"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("raw.img")}) << "no temporary left beside the image";
}

// hmount names a volume it may not change "Vol" (locked): its lock bit here, a file it can open
// only for reading below.
TEST_F(RawImageAttach, ALockedVolumeIsAttachedReadOnly)
{
    const QString image = makeVolume();
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The volume's master block begins at byte 1024, and its attributes are the big-endian
        // word at offset 10. The read moves the position on by 2, hence the second seek. Bit 0x80
        // of the first byte is the word's highest bit; the others are kept.
        ASSERT_TRUE(f.seek(1024 + 10));
        const QByteArray attributes = f.read(2);
        ASSERT_TRUE(f.seek(1024 + 10));
        f.putChar(char(attributes.at(0) | 0x80)); // the software lock
    }
    // Confirms that hfsutils itself sees the lock, so the checks after it do not rest on the
    // patched byte alone.
    ASSERT_TRUE(run(QStringLiteral("hmount"), {image}, hfsEnv).out.contains(QStringLiteral("\"Vol\" (locked)")));
    QString error;
    bool locked = false;
    EXPECT_EQ(HfsVolume::volumeName(image, &error, &locked), std::optional<QString>(QStringLiteral("Vol"))) << error.toStdString();
    EXPECT_TRUE(locked);

    // Taken after the lock bit was set and hmount has run, so that only the tool's doing is
    // compared.
    const QByteArray bytes = readFile(image);
    const QStringList attached = attach(image);
    EXPECT_EQ(readFile(attached.value(1) + QStringLiteral("/Read Me")), QByteArray("plain data\n"));
    ::chmod(QFile::encodeName(attached.value(1)).constData(), 0755);
    writeFile(attached.value(1) + QStringLiteral("/New.txt"), "new\n");
    // The eject reports success, and the added file does not reach the locked volume.
    EXPECT_EQ(tool({QStringLiteral("eject"), attached.value(0)}).status, 0);
    EXPECT_TRUE(readFile(image) == bytes);
}

TEST_F(RawImageAttach, AUserWhoMayNotWriteTheImageAttachesItReadOnly)
{
    // Root may write a file whatever its mode, so under root the tool is started as user 65534.
    // Any other user is already stopped by the mode 0444 and runs it directly.
    const bool root = ::geteuid() == 0;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (root && setpriv.isEmpty())
        GTEST_SKIP() << "setpriv is needed to run as another user";
    // A place the other user can reach: the image readable by all and writable by none, a HOME
    // and a runtime folder of that user's own.
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    // QTemporaryDir makes its folder for the owner alone; the other user needs to be able to pass
    // through it.
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    const QString image = shared.path() + QStringLiteral("/raw.img");
    // The volume is built in the test's own home, which the other user cannot enter, and then
    // copied out.
    ASSERT_TRUE(QFile::copy(makeVolume(), image));
    ASSERT_EQ(::chmod(QFile::encodeName(image).constData(), 0444), 0);
    const QString userHome = shared.path() + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(userHome + QStringLiteral("/run")));
    // The folders are made by the test's user, then closed to others and, under root, handed over,
    // so that the tool finds a home and a runtime folder it owns.
    for (const QString& folder : {userHome, userHome + QStringLiteral("/run")}) {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
    }
    QProcessEnvironment userEnv = QProcessEnvironment::systemEnvironment();
    userEnv.insert(QStringLiteral("HOME"), userHome);
    userEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), userHome + QStringLiteral("/run"));
    // Temporary files have to go where the other user may write, whatever TMPDIR the test itself
    // was started with.
    userEnv.insert(QStringLiteral("TMPDIR"), userHome);
    const auto asUser = [&](const QStringList& args) {
        if (!root)
            return run(QStringLiteral(DISKIMAGE_TOOL), args, userEnv);
        // Clearing the groups matters as much as the ids: supplementary groups kept from root
        // could still give access.
        return run(setpriv, QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", QStringLiteral(DISKIMAGE_TOOL)} + args, userEnv);
    };
    const QByteArray bytes = readFile(image);

    const Result attached = asUser({QStringLiteral("attach"), image});
    ASSERT_EQ(attached.status, 0) << attached.err.toStdString();
    const QStringList lines = attached.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The folder is named after the volume and lies in Volumes under the HOME of the user running
    // the tool.
    EXPECT_EQ(lines.value(1), userHome + QStringLiteral("/Volumes/Vol"));
    EXPECT_EQ(readFile(lines.value(1) + QStringLiteral("/Tool App")), pattern(5000, 1));
    const Result ejected = asUser({QStringLiteral("eject"), lines.value(0)});
    EXPECT_EQ(ejected.status, 0) << ejected.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(lines.value(1)));
    EXPECT_TRUE(readFile(image) == bytes);
}

// A name the user could not type ("/" is the folder separator on Linux) is the volume's own: it is
// shown as ":" in the folder's name and kept as it was when the changes go back.
TEST_F(RawImageAttach, AVolumeNameWithASlashIsWrittenBackAsItWas)
{
    const QString image = path(QStringLiteral("slash.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(4 * 1024 * 1024));
    }
    ASSERT_EQ(run(QStringLiteral("hformat"), {QStringLiteral("-l"), QStringLiteral("Vol/A"), image}, hfsEnv).status, 0);
    const QStringList attached = attach(image);
    const QString folder = attached.value(1);
    // HFS uses ":" as its separator, so no volume name can contain one, and a ":" in the folder's
    // name can stand for "/" without ambiguity.
    EXPECT_EQ(QFileInfo(folder).fileName(), QStringLiteral("Vol:A"));
    // A change is needed here: without one the eject leaves the image alone, and the name would
    // not be written back at all.
    writeFile(folder + QStringLiteral("/New.txt"), "new\n");
    const Result ejected = tool({QStringLiteral("eject"), attached.value(0)});
    ASSERT_EQ(ejected.status, 0) << ejected.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));

    QString error;
    EXPECT_EQ(HfsVolume::volumeName(image, &error), std::optional<QString>(QStringLiteral("Vol/A"))) << error.toStdString();
    // In an HFS path the colon ends the volume's name and the slash is an ordinary character, so
    // this is New.txt at the top of "Vol/A".
    const Result copied = hfs(image, QStringLiteral("hcopy"), {QStringLiteral("-r"), QStringLiteral("Vol/A:New.txt"), QStringLiteral("-")});
    EXPECT_EQ(copied.out, QStringLiteral("new\n")) << copied.err.toStdString();
}
