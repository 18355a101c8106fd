// The catalog's name order checked against hfsutils itself: names copied with hcopy into fresh
// volumes, read back with hls and from the catalog's own leaf nodes.
#include "HfsNameOrder.h"
#include "HfsVolume.h"
#include "MacRoman.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool haveTools()
{
    // Only hformat and python3 are looked up; hcopy and hls are taken to be installed along with
    // hformat. If one of them is missing all the same, the script fails and so does the test,
    // instead of being skipped.
    return !QStandardPaths::findExecutable(QStringLiteral("hformat")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
}

// Runs a Python script that reads a JSON request on its input and answers in JSON. Names travel
// as hex, since Mac OS Roman bytes are not text here.
QJsonArray askHfsutils(const char* script, const QJsonArray& request)
{
    QProcess python;
    // The script goes in as an argument, which leaves standard input free for the request.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script)});
    python.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
    // The script's json.load reads until the end of its input, so without this close it would wait
    // until the timeout.
    python.closeWriteChannel();
    // One limit of five minutes covers the whole batch. A command that fails inside the script
    // raises an exception there, which arrives here as a non-zero exit code. The caller then gets
    // an empty array, so it has to check the size before reading any entry.
    if (!python.waitForFinished(300000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "hfsutils could not be asked: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// For each pair of names: how many files hls lists after both were copied into a fresh volume.
const char* kPairScript = R"PY(
import json, os, subprocess, sys, tempfile
pairs = json.load(sys.stdin)
home = tempfile.mkdtemp()
env = dict(os.environ, HOME=home)
def run(*args):
    return subprocess.run(list(args), env=env, capture_output=True, check=True).stdout
source = os.path.join(home, 'file')
with open(source, 'wb') as f:
    f.write(b'contents')
image = os.path.join(home, 'pair.img')
counts = []
for pair in pairs:
    with open(image, 'wb') as f:
        f.truncate(1024 * 1024)
    run('hformat', '-l', 'Pair', image)
    for name in pair:
        run('hcopy', '-r', source, b'Pair:' + bytes.fromhex(name))
    counts.append(len(run('hls', '-1', '-a', '-b', 'Pair:').splitlines()))
print(json.dumps(counts))
)PY";

// Copies every name, in turn, into one fresh volume and answers the names of the root folder in
// the order the catalog's leaf nodes hold them.
const char* kCatalogScript = R"PY(
import json, os, struct, subprocess, sys, tempfile
names = json.load(sys.stdin)
home = tempfile.mkdtemp()
env = dict(os.environ, HOME=home)
def run(*args):
    return subprocess.run(list(args), env=env, capture_output=True, check=True).stdout
source = os.path.join(home, 'file')
with open(source, 'wb') as f:
    f.write(b'contents')
image = os.path.join(home, 'order.img')
with open(image, 'wb') as f:
    f.truncate(8 * 1024 * 1024)
run('hformat', '-l', 'Order', image)
for name in names:
    run('hcopy', '-r', source, b'Order:' + bytes.fromhex(name))
with open(image, 'rb') as f:
    disk = f.read()
mdb = disk[1024:1536]
assert mdb[:2] == b'BD'
block_size = struct.unpack('>I', mdb[0x14:0x18])[0]
first_block = struct.unpack('>H', mdb[0x1c:0x1e])[0] * 512
extents = [struct.unpack('>HH', mdb[0x96 + 4 * i:0x9a + 4 * i]) for i in range(3)]
catalog = b''.join(disk[first_block + start * block_size:first_block + (start + count) * block_size] for start, count in extents)
def node(n):
    return catalog[n * 512:(n + 1) * 512]
first_leaf = struct.unpack('>I', node(0)[24:28])[0]
listed = []
n = first_leaf
while n:
    data = node(n)
    forward, _, kind, _, records = struct.unpack('>IIbBH', data[:12])
    assert kind == -1
    for r in range(records):
        at = struct.unpack('>H', data[510 - 2 * r:512 - 2 * r])[0]
        parent = struct.unpack('>I', data[at + 2:at + 6])[0]
        name = data[at + 7:at + 7 + data[at + 6]]
        if parent == 2 and name:
            listed.append(name.hex())
    n = forward
print(json.dumps(listed))
)PY";

// The ASSERT macros cannot be used in a function that returns a value, so a name that cannot be
// encoded is recorded as a failure and the test goes on with empty bytes.
QByteArray roman(const QString& name)
{
    const std::optional<QByteArray> bytes = MacRoman::encode(name);
    EXPECT_TRUE(bytes) << name.toStdString();
    return bytes.value_or(QByteArray());
}

// Failure messages print names as spaced hex, since a no-break space and a space would look alike
// in them.
QString shown(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

// Every pair is copied into a fresh volume: hls lists one file exactly when the names are one.
TEST(HfsNameOrder, TwoNamesAreOneExactlyWhenHfsutilsKeepsOneFile)
{
    if (!haveTools())
        GTEST_SKIP() << "hfsutils and python3 are needed";
    // The same flag is the single expected answer for hfsutils, for each HfsNameOrder function and
    // for the check of a real folder.
    struct Case { const char* what; QString a; QString b; bool same; };
    // Case does not fold evenly across accents, so a general Unicode case folding cannot replace
    // the order: capital and small e acute are one name, a acute gives two; a grave is one, e
    // grave two. An accent is never dropped and a ligature never spelled out. The row with a
    // decomposed accent also needs MacRoman::encode to give the same name for both spellings.
    const Case cases[] = {
        {"space and no-break space", QStringLiteral("a b.txt"), QStringLiteral("a\u00a0b.txt"), true},
        {"ASCII case", QStringLiteral("README"), QStringLiteral("readme"), true},
        {"case and no-break space at once", QStringLiteral("Read Me"), QStringLiteral("rEAD\u00a0mE"), true},
        {"y diaeresis", QStringLiteral("\u00ff.txt"), QStringLiteral("\u0178.txt"), false},
        {"a acute", QStringLiteral("\u00c1.txt"), QStringLiteral("\u00e1.txt"), false},
        {"e circumflex", QStringLiteral("\u00ca.txt"), QStringLiteral("\u00ea.txt"), false},
        {"a circumflex", QStringLiteral("\u00c2"), QStringLiteral("\u00e2"), false},
        {"e diaeresis", QStringLiteral("\u00cb"), QStringLiteral("\u00eb"), false},
        {"e grave", QStringLiteral("\u00c8"), QStringLiteral("\u00e8"), false},
        {"i acute", QStringLiteral("\u00cd"), QStringLiteral("\u00ed"), false},
        {"i circumflex", QStringLiteral("\u00ce"), QStringLiteral("\u00ee"), false},
        {"i diaeresis", QStringLiteral("\u00cf"), QStringLiteral("\u00ef"), false},
        {"i grave", QStringLiteral("\u00cc"), QStringLiteral("\u00ec"), false},
        {"o acute", QStringLiteral("\u00d3"), QStringLiteral("\u00f3"), false},
        {"o circumflex", QStringLiteral("\u00d4"), QStringLiteral("\u00f4"), false},
        {"o grave", QStringLiteral("\u00d2"), QStringLiteral("\u00f2"), false},
        {"u acute", QStringLiteral("\u00da"), QStringLiteral("\u00fa"), false},
        {"u circumflex", QStringLiteral("\u00db"), QStringLiteral("\u00fb"), false},
        {"u grave", QStringLiteral("\u00d9"), QStringLiteral("\u00f9"), false},
        {"a diaeresis", QStringLiteral("\u00c4.txt"), QStringLiteral("\u00e4.txt"), true},
        {"a ring", QStringLiteral("\u00c5"), QStringLiteral("\u00e5"), true},
        {"c cedilla", QStringLiteral("\u00c7a"), QStringLiteral("\u00e7a"), true},
        {"e acute", QStringLiteral("caf\u00c9"), QStringLiteral("caf\u00e9"), true},
        {"n tilde", QStringLiteral("\u00d1"), QStringLiteral("\u00f1"), true},
        {"o diaeresis", QStringLiteral("\u00d6"), QStringLiteral("\u00f6"), true},
        {"u diaeresis", QStringLiteral("\u00dc"), QStringLiteral("\u00fc"), true},
        {"a grave", QStringLiteral("\u00c0"), QStringLiteral("\u00e0"), true},
        {"a tilde", QStringLiteral("\u00c3"), QStringLiteral("\u00e3"), true},
        {"o tilde", QStringLiteral("\u00d5"), QStringLiteral("\u00f5"), true},
        {"ae ligature case", QStringLiteral("\u00c6on"), QStringLiteral("\u00e6on"), true},
        {"o slash", QStringLiteral("\u00d8"), QStringLiteral("\u00f8"), true},
        {"oe ligature case", QStringLiteral("\u0152uvre"), QStringLiteral("\u0153uvre"), true},
        {"accent against none", QStringLiteral("caf\u00e9"), QStringLiteral("cafe"), false},
        {"diaeresis against none", QStringLiteral("\u00e4"), QStringLiteral("a"), false},
        {"capital accent against plain capital", QStringLiteral("\u00c9"), QStringLiteral("E"), false},
        {"ae ligature against letters", QStringLiteral("\u00e6on"), QStringLiteral("aeon"), false},
        {"oe ligature against letters", QStringLiteral("\u0153uvre"), QStringLiteral("oeuvre"), false},
        {"fi ligature against letters", QStringLiteral("\ufb01le"), QStringLiteral("file"), false},
        {"sharp s against ss", QStringLiteral("Stra\u00dfe"), QStringLiteral("Strasse"), false},
        {"dotless i", QStringLiteral("\u0131"), QStringLiteral("i"), false},
        {"curly and straight quotes", QStringLiteral("\u201cx\u201d"), QStringLiteral("\"x\""), false},
        {"curly and straight apostrophe", QStringLiteral("it\u2019s"), QStringLiteral("it's"), false},
        {"trailing space", QStringLiteral("a"), QStringLiteral("a "), false},
        {"one name a prefix of the other", QStringLiteral("Disk"), QStringLiteral("Disk 2"), false},
        {"composed and decomposed accent", QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301"), true},
        {"a colon is a slash there", QStringLiteral("a:b"), QStringLiteral("A:B"), true},
    };
    QJsonArray pairs;
    for (const Case& c : cases) {
        QByteArray a = roman(c.a);
        QByteArray b = roman(c.b);
        // The colon separates volume and path in the hfsutils commands, so it cannot stand in a
        // name there and a slash takes its place. The row a:b against A:B is therefore compared as
        // a/b against A/B.
        a.replace(':', '/');
        b.replace(':', '/');
        pairs.append(QJsonArray{QString::fromLatin1(a.toHex()), QString::fromLatin1(b.toHex())});
    }
    // All pairs go out in one request, so Python starts once, but the script formats the image
    // anew for each pair. When both names are one to hfsutils, the second hcopy replaces the first
    // file and hls lists a single line; otherwise it lists two.
    const QJsonArray counts = askHfsutils(kPairScript, pairs);
    // Stops here if the script failed, because the loop below reads one count for each case.
    ASSERT_EQ(counts.size(), pairs.size());

    // The counts come back in the order of the request, so this index moves in step with the
    // cases.
    qsizetype i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes are prepared exactly as for the request; any difference would compare our
        // order with an answer about other names.
        QByteArray a = roman(c.a);
        QByteArray b = roman(c.b);
        a.replace(':', '/');
        b.replace(':', '/');
        EXPECT_EQ(counts.at(i++).toInt(), c.same ? 1 : 2) << "hfsutils, for " << shown(a).toStdString() << " and " << shown(b).toStdString();
        EXPECT_EQ(HfsNameOrder::same(a, b), c.same);
        // Equal keys have to mean equal names, since the catalog test below counts distinct names
        // by their keys.
        EXPECT_EQ(HfsNameOrder::key(a) == HfsNameOrder::key(b), c.same);
        EXPECT_EQ(HfsNameOrder::compare(a, b) == 0, c.same);
        // Swapping the arguments must turn the sign. For equal names both sides are false, so this
        // holds for them too.
        EXPECT_EQ(HfsNameOrder::compare(a, b) < 0, HfsNameOrder::compare(b, a) > 0);

        // The up-front check refuses a folder holding both exactly when they would be one.
        QTemporaryDir folder;
        // A new folder for each pair keeps files of earlier rows from clashing with this one; it
        // is removed at the end of the pass.
        ASSERT_TRUE(folder.isValid());
        // The names are used as they stand, with the colon, since this is an ordinary folder and
        // not an HFS path. Its file system must keep README and readme, or the two spellings of an
        // accent, as separate files; otherwise the folder holds one file and there is no clash to
        // report.
        for (const QString& name : {c.a, c.b}) {
            QFile file(folder.path() + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        }
        // An empty text means that the folder can be stored. In the rows with two distinct names
        // it must be empty, so each of those names also has to be acceptable by itself.
        const QString problem = HfsVolume::treeProblem(folder.path());
        EXPECT_EQ(!problem.isEmpty(), c.same) << problem.toStdString();
    }
}

// Names of every byte a name may hold, and names that begin one another, copied into one volume:
// the catalog holds them in our order, and as many as we count distinct.
TEST(HfsNameOrder, TheCatalogHfsutilsWritesIsInThisOrder)
{
    if (!haveTools())
        GTEST_SKIP() << "hfsutils and python3 are needed";
    QList<QByteArray> names;
    // Zero is left out because it would end a command argument, and the colon because it separates
    // path parts. That makes 254 names, which differ in their second byte alone, so each byte is
    // weighed against the others at the same position.
    for (int b = 1; b < 256; ++b) {
        if (b != ':')
            names.append(QByteArray("x") + char(b));
    }
    // The literal is split after \xca because a hex escape takes in every hex digit that follows,
    // and the a and A would otherwise become part of it.
    const QByteArray letters = QByteArrayLiteral("\x20\xca" "aA\x87\xe7.\xbe");
    // Adds y alone, 8 names of two bytes and 64 of three, 73 in all, so that a name meets others
    // that merely continue it. With the first group 327 names are sent.
    names.append("y");
    for (const char first : letters) {
        names.append(QByteArray("y") + first);
        for (const char second : letters)
            names.append(QByteArray("y") + first + second);
    }
    QJsonArray request;
    for (const QByteArray& name : names)
        request.append(QString::fromLatin1(name.toHex()));
    // The script copies the names one by one and then reads the image itself, without asking hls,
    // whose listing might be sorted on its own. It follows the leaf nodes from the first along
    // their forward links and keeps the named records whose parent is the root folder.
    const QJsonArray listed = askHfsutils(kCatalogScript, request);
    // An empty list would pass the loop over neighbours below without comparing anything.
    ASSERT_FALSE(listed.isEmpty());

    QList<QByteArray> catalog;
    for (const QJsonValue& name : listed)
        catalog.append(QByteArray::fromHex(name.toString().toLatin1()));
    // Checking neighbours is enough for the whole list if compare is a consistent order. The
    // comparison is strict, so two stored names that compare as equal fail as well.
    for (qsizetype i = 1; i < catalog.size(); ++i)
        EXPECT_LT(HfsNameOrder::compare(catalog[i - 1], catalog[i]), 0) << shown(catalog[i - 1]).toStdString() << " then " << shown(catalog[i]).toStdString();
    // The order of neighbours alone would not show a wrong merge. Names such as xa and xA share a
    // key and count once here; if the key joined more names than hfsutils does, or fewer, the two
    // sizes would differ.
    QSet<QByteArray> distinct;
    for (const QByteArray& name : names)
        distinct.insert(HfsNameOrder::key(name));
    EXPECT_EQ(catalog.size(), distinct.size());
}
