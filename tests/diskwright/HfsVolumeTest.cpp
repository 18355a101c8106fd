// HFS volumes as other readers see them: names in Mac OS Roman read back by hfsutils and Python's
// own Mac OS Roman codec, and diskimage runs at once in one HOME kept apart.
#include "HfsVolume.h"
#include "MacRoman.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool haveTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("hformat")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
}

// Returns void because ASSERT_TRUE needs it. A failed open ends only this helper: the failure is
// recorded and the calling test goes on. The folder must exist already, and an existing file is
// cut to nothing first.
void writeFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Every file under a folder by its relative path, with its bytes.
QMap<QString, QByteArray> tree(const QString& folder)
{
    // Folders are entries too, with "<folder>" for bytes, so that an empty or a missing folder
    // shows in a comparison. QDir::Hidden takes in names that begin with a dot. The map sorts by
    // path, so the order in which the iterator meets the items does not matter.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString item = it.next();
        const QString relative = QDir(folder).relativeFilePath(item);
        files.insert(relative, QFileInfo(item).isDir() ? QByteArray("<folder>") : readFile(item));
    }
    return files;
}

// The volume as hfsutils shows it, decoded by Python's Mac OS Roman codec: its name and, for each
// item, its HFS path (components joined by "\n", as HFS names may hold "/") and its data fork.
// Runs in a HOME of its own.
struct IndependentView
{
    QString volume;
    // A folder has the bytes "<folder>", the marker that tree() gives as well, so that the two
    // maps compare directly.
    QMap<QString, QByteArray> files;
};

// The script gives hfsutils a temporary HOME, where hmount keeps the current volume for the hls
// and hcopy runs after it. It lists each folder twice, once plain and once with -F, which adds ":"
// to folders. Both lists come in the same order, so zip() pairs a name with its marked form, and
// since no HFS name holds ":" the mark cannot be part of a name. For example, "Sub" with "Sub:" is
// a folder to walk into, and "a" with "a" is a file to copy.
IndependentView readWithPython(const QString& image)
{
    // glob_safe() puts a backslash before the characters hfsutils would expand as a pattern, so
    // "x[1].txt" goes in as "x\[1\].txt" and means that one file. The bytes travel as hex, since
    // JSON strings cannot hold arbitrary bytes, and a folder travels as null. check=True turns a
    // failed hfsutils run into a Python exception, and so into a nonzero exit code.
    static const char* script = R"PY(
import json, os, subprocess, sys, tempfile
image = sys.argv[1]
home = tempfile.mkdtemp()
env = dict(os.environ, HOME=home)
def run(*args):
    return subprocess.run(list(args), env=env, capture_output=True, check=True).stdout
out = run('hmount', image)
vol = out.split(b'Volume name is "', 1)[1].split(b'"\nVolume was created', 1)[0]
def glob_safe(b):
    return b''.join(b'\\' + bytes([c]) if bytes([c]) in b'*?[]{}\\' else bytes([c]) for c in b)
items = {}
def walk(path, parts):
    plain = run('hls', '-1', '-a', '-N', glob_safe(path)).split(b'\n')[:-1]
    marked = run('hls', '-1', '-a', '-N', '-F', glob_safe(path)).split(b'\n')[:-1]
    for name, mark in zip(plain, marked):
        here = parts + [name.decode('mac_roman')]
        child = path + (b'' if path.endswith(b':') else b':') + name
        if mark == name + b':':
            items['\n'.join(here)] = None
            walk(child, here)
        else:
            dest = os.path.join(home, 'copy')
            run('hcopy', '-r', glob_safe(child), dest)
            with open(dest, 'rb') as f:
                items['\n'.join(here)] = f.read().hex()
            os.remove(dest)
walk(vol + b':', [])
print(json.dumps({'volume': vol.decode('mac_roman'), 'items': items}))
)PY";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), image});
    IndependentView view;
    // waitForFinished() also gives false when python3 could not be started. The function returns a
    // value and so cannot use ASSERT; it records a failure and hands back an empty view.
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python could not read the volume: " << python.readAllStandardError().toStdString();
        return view;
    }
    const QJsonObject json = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    view.volume = json.value(QStringLiteral("volume")).toString();
    const QJsonObject items = json.value(QStringLiteral("items")).toObject();
    // A null item is a folder and becomes the marker; a file's hex is turned back into bytes,
    // "6869" into "hi". An empty file arrives as an empty string, not as null, and so stays a
    // file.
    for (auto it = items.begin(); it != items.end(); ++it)
        view.files.insert(it.key(), it.value().isNull() ? QByteArray("<folder>") : QByteArray::fromHex(it.value().toString().toLatin1()));
    return view;
}

// The same tree with Linux names turned into HFS paths (":" is "/" there).
QMap<QString, QByteArray> asHfs(const QMap<QString, QByteArray>& linux)
{
    QMap<QString, QByteArray> hfs;
    for (auto it = linux.begin(); it != linux.end(); ++it) {
        // Splitting comes before the replacement: a "/" put in for ":" would otherwise be taken
        // for a folder boundary. "Sub/a:b" becomes the parts "Sub" and "a:b", then "Sub" and
        // "a/b", joined by a line break as in IndependentView.
        QStringList parts = it.key().split(QLatin1Char('/'));
        for (QString& part : parts)
            part.replace(QLatin1Char(':'), QLatin1Char('/'));
        hfs.insert(parts.join(QLatin1Char('\n')), it.value());
    }
    return hfs;
}

class HfsVolumeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTools())
            GTEST_SKIP() << "hfsutils and python3 are needed";
        ASSERT_TRUE(dir.isValid());
    }

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // The file has no file system on it until HfsVolume::format() has run. resize() sets the
    // length without writing the bytes: 4 megabytes give 4 * 1024 * 1024 = 4194304, and qint64
    // keeps larger sizes from overflowing.
    QString blankImage(const QString& name, qint64 megabytes = 4)
    {
        const QString image = path(name);
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(megabytes * 1024 * 1024));
        return image;
    }

    QTemporaryDir dir;
};

TEST(MacRoman, EncodesAndDecodesAsApplesTable)
{
    struct Case { QString text; QByteArray bytes; };
    const Case cases[] = {
        {QStringLiteral("plain"), QByteArrayLiteral("plain")},
        {QStringLiteral("caf\u00e9"), QByteArrayLiteral("caf\x8e")},
        {QStringLiteral("cafe\u0301"), QByteArrayLiteral("caf\x8e")},  // decomposed, as some file systems keep it
        {QStringLiteral("\u2026\u201c\u201d\u2122\u20ac\uf8ff"), QByteArrayLiteral("\xc9\xd2\xd3\xaa\xdb\xf0")},
        {QStringLiteral("\u02c7"), QByteArrayLiteral("\xff")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacRoman::encode(c.text), std::optional<QByteArray>(c.bytes)) << c.text.toStdString();
        // Goes from bytes to text and back rather than comparing the decoded text with c.text,
        // since the decomposed case would not match: both spellings of the accented word end in
        // the byte 0x8e, and that byte decodes to a single form.
        EXPECT_EQ(MacRoman::encode(MacRoman::decode(c.bytes)), std::optional<QByteArray>(c.bytes));
    }
    QString missing;
    EXPECT_FALSE(MacRoman::encode(QStringLiteral("a\u65e5b"), &missing));
    EXPECT_EQ(missing, QStringLiteral("\u65e5"));
    // This character lies above U+FFFF, so a QString holds it as two code units. The whole pair
    // has to come back in missing, not its first half.
    EXPECT_FALSE(MacRoman::encode(QStringLiteral("x\U0001F600"), &missing));
    EXPECT_EQ(missing, QStringLiteral("\U0001F600"));
    // All 256 bytes decode to distinct characters and back.
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(MacRoman::encode(MacRoman::decode(all)), std::optional<QByteArray>(all));
}

// File names may take 31 bytes and volume names 27, counted after encoding: 27 ellipses are 27
// bytes and pass both ways, though they are 81 bytes in UTF-8. With 28 letters only the file name
// passes. A volume name may not hold ":", the separator of HFS paths, while "." fails only as a
// file name, where it would mean the folder itself on the Linux side.
TEST(HfsNames, LimitsCountMacRomanBytes)
{
    struct Case { QString name; bool file; bool volume; };
    const QString e31 = QString(31, QChar(0x00e9));   // 31 bytes in Mac OS Roman, 62 in UTF-8
    const Case cases[] = {
        {e31, true, false},
        {e31 + QLatin1Char('x'), false, false},
        {QString(27, QChar(0x2026)), true, true},
        {QString(28, QLatin1Char('v')), true, false},
        {QStringLiteral("a:b"), true, false},          // a file's ":" is a "/" on the volume
        {QStringLiteral("\u65e5\u672c"), false, false},
        {QString(), false, false},
        {QStringLiteral("."), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(HfsVolume::isValidFileName(c.name), c.file);
        EXPECT_EQ(HfsVolume::isValidVolumeName(c.name), c.volume);
    }
    EXPECT_EQ(HfsVolume::fileNameProblem(e31 + QLatin1Char('x')),
              std::optional<QString>(QStringLiteral("the name takes 32 bytes in Mac OS Roman, and HFS allows 31")));
    EXPECT_EQ(HfsVolume::fileNameProblem(QStringLiteral("x\u65e5")),
              std::optional<QString>(QStringLiteral("Mac OS Roman has no \u201c\u65e5\u201d (U+65E5)")));
}

// Writes a folder whose names are hard to carry, then reads the volume in two ways: through
// Python's own codec, so that an error made alike in encoding and decoding would still show, and
// through HfsVolume::extract().
TEST_F(HfsVolumeTest, NamesAreStoredInMacRomanAndReadBackTheSame)
{
    const QString image = blankImage(QStringLiteral("names.img"));
    const QString volume = QStringLiteral("Caf\u00e9 \u2026 Disk");
    QString error;
    ASSERT_TRUE(HfsVolume::format(image, volume, &error)) << error.toStdString();

    const QString source = path(QStringLiteral("source"));
    QDir().mkpath(source + QStringLiteral("/Dossier \u00e9t\u00e9"));
    QDir().mkpath(source + QStringLiteral("/Set [2] *"));
    QDir().mkpath(source + QStringLiteral("/Set 2"));
    // "x[1].txt" read as a pattern would mean "x1.txt", so each has bytes of its own and a mix-up
    // shows as wrong contents. The 70000 bytes are more than a 16-bit length can count (65535).
    const QMap<QString, QByteArray> files = {
        {QStringLiteral("caf\u00e9.txt"), "accent"},
        {QStringLiteral("\u201cQuoted\u201d \u2122 \u20ac.txt"), "symbols"},
        {QString(31, QChar(0x00fc)), "thirty-one letters, sixty-two UTF-8 bytes"},
        {QStringLiteral("a:b"), "a slash on the volume"},
        {QStringLiteral("x[1].txt"), "brackets"},
        {QStringLiteral("x1.txt"), "what x[1] would match as a pattern"},
        {QStringLiteral("star*"), "star"},
        {QStringLiteral("back\\slash"), "backslash"},
        {QStringLiteral("Dossier \u00e9t\u00e9/fichier \u00e0 lire"), QByteArray(70000, '\x02')},
        {QStringLiteral("Set [2] */inside [a].txt"), "inside a folder named like a pattern"},
        {QStringLiteral("Set 2/other.txt"), "what the pattern would match"},
    };
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(source + QLatin1Char('/') + it.key(), it.value());
    ASSERT_TRUE(HfsVolume::treeProblem(source).isEmpty()) << HfsVolume::treeProblem(source).toStdString();
    ASSERT_TRUE(HfsVolume::writeBack(image, source, &error)) << error.toStdString();

    const IndependentView view = readWithPython(image);
    EXPECT_EQ(view.volume, volume);
    EXPECT_EQ(view.files, asHfs(tree(source)));
    std::optional<QString> name = HfsVolume::volumeName(image, &error);
    EXPECT_EQ(name, std::optional<QString>(volume));

    // And back to the Linux side: every name and byte as it was.
    const QString out = path(QStringLiteral("out"));
    QDir().mkpath(out);
    ASSERT_TRUE(HfsVolume::extract(image, out, &error)) << error.toStdString();
    // extract() has to turn the "/" in the HFS name "a/b" back into ":", or the item would land as
    // "b" in a folder "a" and the trees would differ.
    EXPECT_EQ(tree(out), tree(source));
}

TEST_F(HfsVolumeTest, AFolderTheVolumeCannotHoldLeavesTheImageUntouched)
{
    const QString image = blankImage(QStringLiteral("keep.img"));
    QString error;
    ASSERT_TRUE(HfsVolume::format(image, QStringLiteral("Keep"), &error));
    const QByteArray before = readFile(image);
    const QString source = path(QStringLiteral("bad"));
    QDir().mkpath(source + QStringLiteral("/deep"));
    writeFile(source + QStringLiteral("/aaa first.txt"), "copied first, were it copied");
    writeFile(source + QStringLiteral("/deep/\u0416.txt"), "Cyrillic");
    EXPECT_FALSE(HfsVolume::writeBack(image, source, &error));
    // The path in the message is relative to the source folder, so a problem deep in a tree can be
    // found. The part after the colon has the wording of fileNameProblem().
    EXPECT_EQ(error, QStringLiteral("\u201cdeep/\u0416.txt\u201d cannot be stored on an HFS volume: Mac OS Roman has no \u201c\u0416\u201d (U+0416)"));
    EXPECT_EQ(readFile(image), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).size(), 1) << "no half-built volume left beside it";
}

// The volume is changed where the folder changed, and ends up holding exactly what the folder holds,
// names that read as patterns included.
TEST_F(HfsVolumeTest, WritingBackMakesTheVolumeHoldExactlyTheFolder)
{
    const QString image = blankImage(QStringLiteral("back.img"));
    QString error;
    ASSERT_TRUE(HfsVolume::format(image, QStringLiteral("Back"), &error)) << error.toStdString();
    const QString source = path(QStringLiteral("source"));
    for (const QString& folder : {QStringLiteral("Keep"), QStringLiteral("Gone/deep")})
        QDir().mkpath(source + QLatin1Char('/') + folder);
    const QMap<QString, QByteArray> first = {
        {QStringLiteral("a.txt"), "first"},
        {QStringLiteral("Keep/inner.txt"), "kept"},
        {QStringLiteral("Gone/deep/x.txt"), "going"},
        {QStringLiteral("flip"), "a file, then a folder"},
        {QStringLiteral("ab"), "what a? and [ab] match as patterns"},
        {QStringLiteral("[ab]"), "bracketed"},
        {QStringLiteral("Case.txt"), "upper case"},
    };
    for (auto it = first.begin(); it != first.end(); ++it)
        writeFile(source + QLatin1Char('/') + it.key(), it.value());
    ASSERT_TRUE(HfsVolume::writeBack(image, source, &error)) << error.toStdString();
    EXPECT_EQ(readWithPython(image).files, asHfs(tree(source)));

    // Each change asks something different of the second writeBack(): a folder with contents to
    // drop, a file whose name a folder takes, a name that changes only in case, which HFS treats
    // as the same name, and a longer file over a shorter one.
    ASSERT_TRUE(QDir(source + QStringLiteral("/Gone")).removeRecursively());
    ASSERT_TRUE(QFile::remove(source + QStringLiteral("/flip")));
    QDir().mkpath(source + QStringLiteral("/flip"));
    writeFile(source + QStringLiteral("/flip/in.txt"), "inside");
    ASSERT_TRUE(QFile::rename(source + QStringLiteral("/Case.txt"), source + QStringLiteral("/case.txt")));
    ASSERT_TRUE(QFile::remove(source + QStringLiteral("/[ab]")));
    // Read as patterns, "a?" and "a*" would match "ab", and "a*" would match "a.txt" too, so a
    // copy or a delete that expanded them would reach items that have to stay.
    QDir().mkpath(source + QStringLiteral("/a?"));
    writeFile(source + QStringLiteral("/a?/y"), "in a folder named like a pattern");
    writeFile(source + QStringLiteral("/a*"), "a file named like a pattern");
    writeFile(source + QStringLiteral("/a.txt"), "second, longer than the first");
    ASSERT_TRUE(HfsVolume::writeBack(image, source, &error)) << error.toStdString();
    const IndependentView view = readWithPython(image);
    EXPECT_EQ(view.volume, QStringLiteral("Back"));
    EXPECT_EQ(view.files, asHfs(tree(source)));
}

// Two ejects at once in one HOME: each writes its own folder into its own image.
TEST_F(HfsVolumeTest, ToolRunsAtOnceInOneHomeStayApart)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both ejects share this HOME and this runtime folder, as two runs by one person would. The
    // runtime folder is open to its owner alone, mode 0700, which the XDG base directory rules ask
    // for.
    env.insert(QStringLiteral("HOME"), dir.path());
    QDir().mkpath(path(QStringLiteral("run")));
    QFile::setPermissions(path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
    // Runs the tool to its end and gives the lines it printed, without the empty ones. It returns
    // a value, so a nonzero exit code is recorded by EXPECT and the test goes on.
    auto tool = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DISKIMAGE_TOOL), args);
        p.waitForFinished(120000);
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    struct Volume { QString name; QString image; QString device; QString folder; QMap<QString, QByteArray> files; };
    QList<Volume> volumes = {{QStringLiteral("First"), {}, {}, {}, {}}, {QStringLiteral("Second"), {}, {}, {}, {}}};
    for (Volume& v : volumes) {
        v.image = path(v.name + QStringLiteral(".img"));
        tool({"create", "-megabytes", "8", v.image, "-layout", "NONE", "-zeroImage"});
        const QString device = tool({"attach", "-nomount", v.image}).value(0);
        tool({"format", "-v", v.name, device});
        tool({"eject", device});
        // Attached with mounting, the tool prints two lines, the device and then the mount folder.
        // The count is asserted before they are indexed.
        const QStringList mounted = tool({"attach", v.image});
        ASSERT_EQ(mounted.size(), 2);
        v.device = mounted[0];
        v.folder = mounted[1];
        QDir().mkpath(v.folder + QStringLiteral("/Sub"));
        // The numbers 0, 3, 6 and 9 go into "Sub", the other eight to the top. The volume's name
        // is in both the file names and the bytes, so a file in the wrong image shows. File 0 of
        // "First" is "First0" 1000 times, 6000 bytes; file 11 is "First11" 1011 times, 7077 bytes.
        for (int i = 0; i < 12; ++i) {
            const QString file = (i % 3 ? QString() : QStringLiteral("Sub/")) + v.name + QStringLiteral(" file %1").arg(i);
            const QByteArray bytes = (v.name + QString::number(i)).toUtf8().repeated(1000 + i);
            writeFile(v.folder + QLatin1Char('/') + file, bytes);
            v.files.insert(file, bytes);
        }
        v.files.insert(QStringLiteral("Sub"), "<folder>");
    }

    // Both processes are started before either is waited for, so that the ejects can overlap. They
    // live on the heap because a QProcess cannot be copied into a list.
    QList<QProcess*> ejects;
    for (const Volume& v : volumes) {
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(DISKIMAGE_TOOL), {QStringLiteral("eject"), v.device});
        ejects.append(p);
    }
    for (QProcess* p : ejects) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        delete p;
    }
    for (const Volume& v : volumes) {
        SCOPED_TRACE(v.name.toStdString());
        const IndependentView view = readWithPython(v.image);
        EXPECT_EQ(view.volume, v.name);
        EXPECT_EQ(view.files, asHfs(v.files));
        EXPECT_FALSE(QFileInfo::exists(v.folder));
    }
    // hfsutils keeps its current volume in $HOME/.hcwd. Two runs sharing that file could each end
    // up working on the other's image.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".hcwd")))) << "no run used the shared current volume";
}

} // namespace

namespace {

// A full disk is named as the system names it, never "Unknown error".
TEST(DiskImageFullDisk, NamesTheSystemsReason)
{
    TestEnvironment::SmallFileSystem disk(64);
    if (!disk.isMounted())
        GTEST_SKIP() << "no small file system can be mounted here";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Only the runtime folder lies on the small file system; HOME and the image are on the
    // ordinary one, so running out of space concerns what attach writes to its runtime folder. It
    // is made before the disk is filled, as making it takes space too.
    const QString runtime = disk.path() + QStringLiteral("/run");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString image = home.path() + QStringLiteral("/plain.img");
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(1024 * 1024));
    }
    ASSERT_TRUE(disk.fill());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DISKIMAGE_TOOL), {QStringLiteral("attach"), QStringLiteral("-nomount"), image});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("No space left on device"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Unknown error"))) << err.toStdString();
}

} // namespace

namespace {

// A companion left by an earlier image of the same name is not taken over by a new one.
TEST(DiskImageConvert, ALeftoverCompanionOfTheNewImageGoes)
{
    if (!haveTools())
        GTEST_SKIP() << "hfsutils and python3 are needed";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    // Standard input is closed at once, so a tool that asks a question reads end of file rather
    // than waiting for an answer. The exit code is returned unchecked, for the test to assert with
    // the error text at hand.
    auto tool = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        p.start(QStringLiteral(DISKIMAGE_TOOL), args);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return std::pair{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
    };
    const QString raw = home.path() + QStringLiteral("/raw.img");
    ASSERT_EQ(tool({"create", "-megabytes", "4", raw, "-layout", "NONE", "-zeroImage"}).first, 0);
    QString error;
    ASSERT_TRUE(HfsVolume::format(raw, QStringLiteral("Fresh"), &error)) << error.toStdString();
    // The output is given below as "Fresh" and becomes "Fresh.dmg", so this is the name its
    // companion would have.
    const QString companion = home.path() + QStringLiteral("/._Fresh.dmg");
    writeFile(companion, "an earlier image's resources, not readable as a companion");

    const auto converted = tool({"convert", "-format", "UDCO", raw, "-o", home.path() + QStringLiteral("/Fresh")});
    ASSERT_EQ(converted.first, 0) << converted.second.toStdString();
    EXPECT_FALSE(QFileInfo::exists(companion));
    const auto attached = tool({"attach", "-nomount", home.path() + QStringLiteral("/Fresh.dmg")});
    EXPECT_EQ(attached.first, 0) << attached.second.toStdString();
}

} // namespace
