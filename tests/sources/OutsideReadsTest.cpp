// Every file from outside is read through platform/core's bounded reader: a named pipe, a device
// or a giant named by a document, a setting, a bundle or a peer must not stop a program. This
// reads the suite's source as text and finds the calls that open a path any other way.
#include "OutsideReads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The calls that open a path of the program's own, each with the reason. A call is matched by
// its file and a piece of its line, so it stays matched as the lines around it move.
struct Allowed
{
    // Has to equal the whole path that collect() builds, relative to the source root and with
    // forward slashes.
    const char* file;
    // Looked for in the hit's lineText, which is only the line the call starts on, so a snippet
    // cannot span lines.
    const char* snippet;
    const char* reason;
};

// An entry that matches no call in the sources fails the test. One entry may cover several calls:
// it admits each call in its file whose line holds the snippet, so a snippet should be as narrow
// as the call allows.
const Allowed kAllowed[] = {
    {"monitors/model/MPUInfo.cpp", "file.open(QIODevice::ReadOnly)", "the kernel's /proc/stat"},
    {"monitors/model/NetStatSampler.cpp", "file.open(QIODevice::ReadOnly)", "the kernel's /proc/net/dev"},
    {"monitors/model/ProcessorTemperature.cpp", "file.open(QIODevice::ReadOnly)", "the kernel's thermal attributes in /sys"},
    {"monitors/host/MonitorApplication.cpp", "QIcon(m_resourcesFolder", "the program's own bundle resources"},
    {"diskwright/tool/main.cpp", "outFile.open(QIODevice::ReadWrite", "a file this run made with mkstemp"},
    {"pictavo/ui/PictavoWindow.cpp", "m_player->setSource(QUrl::fromLocalFile(path))",
     "the path is checked by the bounded reader right before"},
};

QString sourceRoot()
{
    return QDir::cleanPath(QStringLiteral(SUITE_SOURCE_DIR));
}

// The product and platform sources: not the tests, the benchmarks, build trees or platform/core,
// where the bounded reader itself lives.
void collect(const QString& root, const QString& relative, QStringList& out)
{
    const QDir dir(relative.isEmpty() ? root : root + QLatin1Char('/') + relative);
    // CMake writes this file at the top of a build tree, so that tree is left out whatever its
    // name. If the root itself held one, nothing would be collected and the size check in the test
    // would fail.
    if (dir.exists(QStringLiteral("CMakeCache.txt")))
        return;
    static const QStringList skipped = {"tests", "bench", "platform/core"};
    // Compared with the whole relative path: platform/core is skipped, while a folder named core
    // elsewhere is entered.
    if (skipped.contains(relative))
        return;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        // The root has an empty relative path; leaving out the slash there gives paths such as
        // pictavo/ui/PictavoWindow.cpp, the form kAllowed uses.
        const QString path = relative.isEmpty() ? entry.fileName() : relative + QLatin1Char('/') + entry.fileName();
        // Linked folders are not followed, so a link to a parent cannot make the recursion
        // endless.
        if (entry.isDir() && !entry.isSymLink())
            collect(root, path, out);
        else if (entry.isFile() && QStringList{"cpp", "h", "cc", "hpp", "c"}.contains(entry.suffix()))
            out << path;
    }
}

QString readText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty text. For a header that does not exist this fits
    // scan(), which takes an empty companion to mean none.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QList<OutsideReads::Hit> hitsIn(const QString& text)
{
    return OutsideReads::scan(text);
}

} // namespace

TEST(OutsideReads, NoSourceOpensAnOutsidePathButThroughTheBoundedReader)
{
    const QString root = sourceRoot();
    QStringList files;
    collect(root, QString(), files);
    // With a wrong root no file would be read, and the list of unexplained calls would be empty
    // for the wrong reason.
    ASSERT_GT(files.size(), 100) << "the source tree was not found at " << root.toStdString();

    QStringList unexplained;
    QList<int> used(std::size(kAllowed), 0);
    for (const QString& file : std::as_const(files)) {
        const QString text = readText(root + QLatin1Char('/') + file);
        QString companion;
        // A .cpp is paired with the header of the same name beside it: chopped(4) turns
        // PictavoWindow.cpp into PictavoWindow, and .h is added. Headers are also scanned in their
        // own right, without a companion.
        if (file.endsWith(QLatin1String(".cpp")))
            companion = readText(root + QLatin1Char('/') + file.chopped(4) + QStringLiteral(".h"));
        for (const OutsideReads::Hit& hit : OutsideReads::scan(text, companion)) {
            bool allowed = false;
            // There is no early exit, so a call that fits two entries counts for both and neither
            // is taken for stale.
            for (size_t i = 0; i < std::size(kAllowed); ++i) {
                if (file == QLatin1String(kAllowed[i].file) && hit.lineText.contains(QLatin1String(kAllowed[i].snippet))) {
                    ++used[qsizetype(i)];
                    allowed = true;
                }
            }
            // The last two texts go in by a single arg() call, so a %1 within the source line is
            // not taken for a place to fill.
            if (!allowed)
                unexplained << QStringLiteral("%1:%2: %3: %4").arg(file).arg(hit.line).arg(hit.what, hit.lineText);
        }
    }
    EXPECT_TRUE(unexplained.isEmpty())
        << "read these through BoundedFile (platform/core), or allow them below with the reason:\n"
        << unexplained.join(QLatin1Char('\n')).toStdString();
    for (size_t i = 0; i < std::size(kAllowed); ++i) {
        EXPECT_STRNE(kAllowed[i].reason, "");
        EXPECT_GT(used[qsizetype(i)], 0) << "nothing matches the allowed call " << kAllowed[i].file << ": "
                                         << kAllowed[i].snippet << " (moved or gone: update the list)";
    }
}

// What the check finds and what it leaves: each line alone, in a file of its own.
TEST(OutsideReads, FindsPathOpensAndLeavesEverythingElse)
{
    struct Case
    {
        // Only text to scan, not compiled, so names such as path need no declaration.
        const char* code;
        const char* found; // empty: nothing
    };
    // The first group gives one hit per snippet, the second none. Several of the second differ
    // from the first in one detail: WriteOnly for ReadOnly, a QBuffer for a QFile, a resource
    // literal for a path. A changed rule in Scanner calls for a line in both groups.
    const Case cases[] = {
        {"QFile file(path);\nif (!file.open(QIODevice::ReadOnly)) return;", "QFile::open"},
        {"QFile file(path); file.open(QIODevice::ReadWrite | QIODevice::Truncate);", "QFile::open"},
        {"auto f = std::make_unique<QFile>(path);\nf->open(QFile::ReadOnly | QFile::Text);", "QFile::open"},
        {"QFile(path).open(QIODevice::ReadOnly);", "QFile::open"},
        {"QImage image;\nimage.load(path);", "QImage::load"},
        {"QPixmap picture;\npicture.load(path, \"PNG\");", "QImage::load"},
        {"return QImage(path);", "QImage(path)"},
        {"const QImage image(path);", "QImage(path)"},
        {"label->setPixmap(QPixmap(folder.filePath(name)));", "QPixmap(path)"},
        {"QPixmap pixmap(path, \"PNG\");", "QPixmap(path)"},
        {"button->setIcon(QIcon(base + name));", "QIcon(path)"},
        {"QImageReader reader(*path);\nreader.read();", "QImageReader(path)"},
        {"QImageReader reader;\nreader.setFileName(path);", "QImageReader::setFileName"},
        {"m_player->setSource(QUrl::fromLocalFile(path));", "setSource"},
        {"std::ifstream in(path);", "std::ifstream"},
        {"QFile file(path);\nif (file.open(\n        QIODevice::ReadOnly))", "QFile::open"},

        {"QFile file(path);\nfile.open(QIODevice::WriteOnly);", ""},
        {"QBuffer buffer(&bytes);\nbuffer.open(QIODevice::ReadOnly);", ""},
        {"auto* buffer = new QBuffer;\nbuffer->open(QIODevice::ReadOnly);", ""},
        {"QTemporaryFile file;\nfile.open();", ""},
        {"QFile file(QStringLiteral(\":/icons/a.png\"));\nfile.open(QIODevice::ReadOnly);", ""},
        {"return QImage(\":/images/none.png\");", ""},
        {"button->setIcon(QIcon(QStringLiteral(\":/a.svg\")));", ""},
        {"QImage image(64, 48, QImage::Format_RGB32);", ""},
        {"QPixmap(size, size)", ""},
        {"QPixmap pixmap(QSize(16, 16) * scale);", ""},
        {"const QSize side(16, 16);\nreturn QPixmap(side);", ""},
        {"QImage();\nQPixmap();\nQIcon();", ""},
        {"const QPixmap pixmap = QPixmap::fromImage(image);\nbutton->setIcon(QIcon(pixmap));", ""},
        {"setIcon(QIcon(QPixmap::fromImage(picture)));", ""},
        {"return QIcon(new Engine(style));", ""},
        {"QImage image = QImage::fromData(bytes);", ""},
        {"QImageReader reader(&buffer, \"png\");", ""},
        {"QFile file(path);\nQImageReader reader(&file);", ""},
        {"m_reader = std::make_unique<QImageReader>(m_buffer.get());", ""},
        {"static QImage shownPicture(const QImage& picture);", ""},
        {"QImage readPicture(const QString& path, QImage* shown);", ""},
        {"std::function<QIcon()> sizes;", ""},
        {"value_or(QImage())", ""},
        {"m_player->setSource(QUrl());", ""},
        {"return m_stop.load();\nm_state.load(std::memory_order_acquire);", ""},
        {"Udif::Reader reader;\nreader.load(file, &error);", ""},
        {"std::ofstream out(path);", ""},
        {"// QImage(path) would wait on a pipe\n/* file.open(QIODevice::ReadOnly) */", ""},
        {"const char* text = \"QImage(path)\";", ""},
        {"const char* raw = R\"(QImage(path))\";", ""},
        {"int n = 1'000; QImage image(w, h, QImage::Format_RGB32);", ""},
    };
    for (const Case& c : cases) {
        // Adds the snippet to a failure message, which would otherwise point to the same line for
        // each case.
        SCOPED_TRACE(c.code);
        const QList<OutsideReads::Hit> hits = hitsIn(QString::fromUtf8(c.code));
        if (QByteArray(c.found).isEmpty()) {
            EXPECT_TRUE(hits.isEmpty()) << hits.value(0).what.toStdString();
        } else {
            // Ends the test when the count is wrong, because first() needs a hit to look at; the
            // remaining cases are then not run.
            ASSERT_EQ(hits.size(), 1);
            EXPECT_EQ(hits.first().what, QString::fromUtf8(c.found));
        }
    }
}

// A member declared in the class's header is known for what it is.
TEST(OutsideReads, MembersAreKnownFromTheHeader)
{
    // The type of m_background does not appear in this text, so only the header can tell that it
    // is a picture.
    const QString code = QStringLiteral("void A::f()\n{\n    m_background.load(path);\n}\n");
    EXPECT_TRUE(OutsideReads::scan(code).isEmpty()) << "unknown type: not counted";
    const QList<OutsideReads::Hit> hits = OutsideReads::scan(code, QStringLiteral("class A {\n    QImage m_background;\n};\n"));
    ASSERT_EQ(hits.size(), 1);
    // Lines are counted in the scanned code alone, where two line breaks come before the call; the
    // header does not shift them.
    EXPECT_EQ(hits.first().line, 3);
    EXPECT_EQ(hits.first().lineText, "m_background.load(path);");
}
