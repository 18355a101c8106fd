// The installed suite, read and run where it was installed: the Debian package unpacked with
// dpkg-deb -x (prefix /usr) and `cmake --install` into a DESTDIR (the configured prefix). Both are
// made once by the fixture InstallTrees.cmake before these tests run.

#include "MappedFiles.h"
#include "PackagingTools.h"
#include "SessionBusDaemon.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Both paths are compiled in from the build. Below kTrees lie the unpacked package (deb), the
// staged install (destdir) and the package file desksuite.deb. kBuildDir serves two ends:
// installed files must not name it, and the built originals are looked up in it.
const QString kTrees = QStringLiteral(PACKAGING_TREES);
const QString kBuildDir = QStringLiteral(SUITE_BUILD_DIR);

// Root and prefix stay apart because installed files name each other by prefix alone, while the
// tests must open them below root. With root T/deb and prefix /usr, at("bin/tallyo") gives
// T/deb/usr/bin/tallyo, but a menu entry in that tree names /usr/bin/tallyo.
struct Tree
{
    const char* name;
    QString root;   // where it was unpacked or installed
    QString prefix; // the prefix the installed files name
    // The path is relative to the prefix and has no leading slash, as the slash is added here.
    QString at(const QString& path) const { return root + prefix + QLatin1Char('/') + path; }
};

// The order matters: packageTree() takes the first tree, and the comparison with the built objects
// takes the last.
QList<Tree> trees()
{
    return {{"package", kTrees + QStringLiteral("/deb"), QStringLiteral("/usr")},
            {"destdir", kTrees + QStringLiteral("/destdir"), QStringLiteral(SUITE_INSTALL_PREFIX)}};
}

// trees() returns a temporary list, so its first tree is copied into a static and the returned
// reference stays valid for the whole run.
const Tree& packageTree()
{
    static const Tree tree = trees().first();
    return tree;
}

// The desktopId is the base name of the .desktop file, the icon and the .metainfo.xml file, and
// also the <id> inside the last, so one string ties them together. The launcher is the link's name
// in bin.
struct Program
{
    const char* launcher;
    const char* desktopId;
};

// Every program a user starts from the application menu.
const QList<Program> kPrograms = {
    {"tallyo", "org.desksuite.Tallyo"},          {"kaveldock", "org.desksuite.KavelDock"},
    {"dockhost", "org.desksuite.dockhost"},      {"diskwright", "org.desksuite.Diskwright"},
    {"pictavo", "org.desksuite.Pictavo"},        {"heatbay", "org.desksuite.Heatbay"},
    {"strainbay", "org.desksuite.Strainbay"},    {"wimble-config", "org.desksuite.WimbleConfig"},
    {"wimble-menu", "org.desksuite.WimbleMenu"}, {"ascender", "org.desksuite.Ascender"},
};

// Where an icon of the theme lives in the tree, and the size its folder promises (0: scalable).
QList<QPair<QString, int>> iconFiles(const Tree& tree, const QString& name)
{
    // One name can give several files, at most a .png and a .svg for each size folder. A folder
    // 256x256 yields 256, the number before the x, and scalable yields 0. An icon that is nowhere
    // in the theme gives an empty list.
    QList<QPair<QString, int>> found;
    const QString hicolor = tree.at(QStringLiteral("share/icons/hicolor"));
    for (const QFileInfo& size : QDir(hicolor).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const char* suffix : {".png", ".svg"}) {
            const QString file = size.filePath() + QStringLiteral("/apps/") + name + QLatin1String(suffix);
            if (QFileInfo::exists(file))
                found.append({file, size.fileName() == QLatin1String("scalable") ? 0 : size.fileName().section(QLatin1Char('x'), 0, 0).toInt()});
        }
    }
    return found;
}

// For both trees, this follows each launcher link to its executable, then checks that the menu
// entry leads back to the same launcher and that the icon it names is there at the promised size.
TEST(InstalledSuite, EveryProgramHasALauncherAValidMenuEntryAndAnIcon)
{
    for (const Tree& tree : trees()) {
        for (const Program& program : kPrograms) {
            SCOPED_TRACE(std::string(tree.name) + " " + program.launcher);
            const QFileInfo launcher(tree.at(QStringLiteral("bin/") + QLatin1String(program.launcher)));
            // This has to stop the test, because read_symlink in the next check throws when the
            // path is not a link.
            ASSERT_TRUE(launcher.isSymLink());
            // A relative link, so the tree works wherever it is unpacked.
            EXPECT_TRUE(std::filesystem::read_symlink(launcher.filePath().toStdString()).is_relative());
            // A dangling link has an empty canonical path, so it fails the checks that follow
            // instead of passing as a link that merely exists.
            const QFileInfo executable(launcher.canonicalFilePath());
            EXPECT_TRUE(executable.isExecutable() && executable.isFile());
            // Both sides are resolved first, so a link that leads out of the tree is caught. The
            // added slash keeps a sibling such as deb-old from matching deb.
            EXPECT_TRUE(executable.canonicalFilePath().startsWith(QFileInfo(tree.root).canonicalFilePath() + QStringLiteral("/")))
                << executable.filePath().toStdString();
            EXPECT_TRUE(isElf(executable.filePath()));

            const QString entryPath = tree.at(QStringLiteral("share/applications/") + QLatin1String(program.desktopId) + QStringLiteral(".desktop"));
            const ToolRun validate = run(QStringLiteral("desktop-file-validate"), {entryPath});
            EXPECT_EQ(validate.status, 0) << validate.out.toStdString() << validate.err.toStdString();
            // desktop-file-validate exits with 0 when it has only warnings, so its output must be
            // empty as well.
            EXPECT_EQ(validate.out.trimmed().toStdString(), "");
            const QMap<QString, QString> entry = desktopEntry(entryPath);
            // Only the first word is compared, which leaves out arguments such as %F. The path
            // expected is the prefix without the tree's root, since that is where the launcher
            // lies once installed.
            EXPECT_EQ(entry.value(QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0),
                      tree.prefix + QStringLiteral("/bin/") + QLatin1String(program.launcher));
            EXPECT_EQ(entry.value(QStringLiteral("Icon")), QLatin1String(program.desktopId));

            const QList<QPair<QString, int>> icons = iconFiles(tree, QLatin1String(program.desktopId));
            EXPECT_FALSE(icons.isEmpty()) << "no icon in hicolor";
            // Sharp in any launcher: scalable, or drawn at 256 pixels.
            EXPECT_TRUE(std::any_of(icons.begin(), icons.end(), [](const auto& icon) { return icon.second == 0 || icon.second >= 256; }));
            for (const auto& [file, size] : icons) {
                // An image that cannot be read has size 0x0, so a broken PNG fails the size
                // comparison. For a scalable icon the image is not used; its text is searched for
                // an svg element instead.
                const QImage image(file);
                if (size > 0) {
                    EXPECT_EQ(image.size(), QSize(size, size)) << file.toStdString();
                } else {
                    QFile svg(file);
                    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
                    EXPECT_TRUE(svg.readAll().contains("<svg")) << file.toStdString();
                }
            }
        }
    }
}

// These tools are looked for only in bin, as they are not among kPrograms. The target must again
// resolve to an executable inside the same tree.
TEST(InstalledSuite, TheCommandLineToolsHaveLaunchers)
{
    for (const Tree& tree : trees())
        for (const char* tool : {"kaveldock-addlink", "diskimage", "wirewatch-host"}) {
            SCOPED_TRACE(std::string(tree.name) + " " + tool);
            const QFileInfo launcher(tree.at(QStringLiteral("bin/") + QLatin1String(tool)));
            EXPECT_TRUE(launcher.isSymLink());
            const QFileInfo target(launcher.canonicalFilePath());
            EXPECT_TRUE(target.isFile() && target.isExecutable());
            EXPECT_TRUE(target.canonicalFilePath().startsWith(QFileInfo(tree.root).canonicalFilePath() + QStringLiteral("/")));
        }
}

// One component per program, each naming its own menu entry.
TEST(InstalledSuite, EveryProgramHasAMetainfoComponentThatValidates)
{
    // Metainfo is read from the package tree alone.
    const Tree& tree = packageTree();
    const QString folder = tree.at(QStringLiteral("share/metainfo"));
    // The equal count catches a component that belongs to no listed program; the loop below
    // catches a program whose component is absent.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), kPrograms.size());
    static const QRegularExpression launchable(QStringLiteral(R"(<launchable type="desktop-id">([^<]+)</launchable>)"));
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.desktopId);
        const QString metainfo = folder + QLatin1Char('/') + QLatin1String(program.desktopId) + QStringLiteral(".metainfo.xml");
        // With --no-net the result does not depend on whether the links in the component can be
        // reached.
        const ToolRun validate = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
        EXPECT_EQ(validate.status, 0) << validate.out.toStdString() << validate.err.toStdString();
        QFile file(metainfo);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // A <components> wrapper would match this text too and raise the count to 2, so the file
        // must hold a single bare component.
        EXPECT_EQ(text.count(QStringLiteral("<component")), 1);
        EXPECT_TRUE(text.contains(QStringLiteral("<id>") + QLatin1String(program.desktopId) + QStringLiteral("</id>")));
        QStringList named;
        for (const QRegularExpressionMatch& match : launchable.globalMatch(text))
            named << match.captured(1);
        // Comparing whole lists fails on no launchable, on a second one and on a wrong one alike.
        EXPECT_EQ(named, QStringList{QLatin1String(program.desktopId) + QStringLiteral(".desktop")});
        EXPECT_FALSE(text.contains(QStringLiteral("example.org")));
    }
}

// The shared-mime-info database built from the system's types and the installed ones.
TEST(InstalledSuite, DocksSkinsAndDiskImagesHaveTypesThatOpenInTheirProgram)
{
    const Tree& tree = packageTree();
    // The database is built in a temporary folder, so the system's own is only read from.
    // update-mime-database takes its input from the packages folder below the path it is given and
    // writes globs2 and types beside that folder.
    QTemporaryDir mime;
    ASSERT_TRUE(QDir().mkpath(mime.path() + QStringLiteral("/packages")));
    const QString ours = tree.at(QStringLiteral("share/mime/packages/desksuite.xml"));
    ASSERT_TRUE(QFile::copy(ours, mime.path() + QStringLiteral("/packages/desksuite.xml")));
    // The system's definitions are needed because menu entries may also claim types that the suite
    // does not define itself; without them the last loop would report those as unknown.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"),
                            mime.path() + QStringLiteral("/packages/freedesktop.org.xml")));
    const ToolRun update = run(QStringLiteral("update-mime-database"), {mime.path()});
    ASSERT_EQ(update.status, 0) << update.err.toStdString();

    QFile globs(mime.path() + QStringLiteral("/globs2"));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    QMap<QString, QString> typeOfGlob;
    for (const QByteArray& line : globs.readAll().split('\n')) {
        // A globs2 line reads weight:type:glob, sometimes with flags after it, so
        // 50:image/png:*.png maps *.png to image/png. Comment lines are skipped, and a glob listed
        // more than once keeps the type of its last line.
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() >= 3 && !line.startsWith('#'))
            typeOfGlob.insert(QString::fromUtf8(fields[2]), QString::fromUtf8(fields[1]));
    }
    QFile types(mime.path() + QStringLiteral("/types"));
    ASSERT_TRUE(types.open(QIODevice::ReadOnly));
    const QSet<QString> known = [&] {
        QSet<QString> set;
        // The final newline puts an empty string into the set. It has no effect, because the
        // lookups below skip empty parts.
        for (const QByteArray& line : types.readAll().split('\n'))
            set.insert(QString::fromUtf8(line));
        return set;
    }();

    struct Case
    {
        const char* glob;
        const char* desktopId;
    };
    for (const Case& c : {Case{"*.kldock", "org.desksuite.KavelDock"}, Case{"*.klskin", "org.desksuite.KavelDock"},
                          Case{"*.dmg", "org.desksuite.Diskwright"}, Case{"*.img", "org.desksuite.Diskwright"}}) {
        SCOPED_TRACE(c.glob);
        const QString type = typeOfGlob.value(QLatin1String(c.glob));
        // An unregistered glob must stop here. MimeType lists normally end in a semicolon, and the
        // split below keeps the empty part after it, so an empty type would be found there and the
        // check would pass.
        ASSERT_FALSE(type.isEmpty());
        const QMap<QString, QString> entry =
            desktopEntry(tree.at(QStringLiteral("share/applications/") + QLatin1String(c.desktopId) + QStringLiteral(".desktop")));
        // The list is split so that whole types are compared; a plain text search would also
        // accept a type that is only the beginning of a longer one.
        EXPECT_TRUE(entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';')).contains(type)) << type.toStdString();
        // A program opened with files takes them.
        EXPECT_TRUE(entry.value(QStringLiteral("Exec")).contains(QStringLiteral("%F")));
    }
    // Every type an entry claims exists, so no entry opens a misspelt type.
    for (const Program& program : kPrograms) {
        const QMap<QString, QString> entry =
            desktopEntry(tree.at(QStringLiteral("share/applications/") + QLatin1String(program.desktopId) + QStringLiteral(".desktop")));
        // A program without a MimeType key gives no parts here and so has nothing to check.
        for (const QString& type : entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            EXPECT_TRUE(known.contains(type)) << program.desktopId << " " << type.toStdString();
    }
}

// In each tree, the polkit action must name the helper's installed path, the helper and the suite
// libraries it reaches must search only the fixed folder, and nobody but the owner may write to
// those files or to the folders above them.
TEST(InstalledSuite, AscendersActionNamesTheInstalledHelperWhichLoadsOnlyFromTheFixedFolder)
{
    for (const Tree& tree : trees()) {
        SCOPED_TRACE(tree.name);
        // Both paths carry the prefix but not the root, because this is the form the policy and
        // the run paths contain. The root is put in front only where a file is opened.
        const QString helper = tree.prefix + QStringLiteral("/lib/desksuite/Ascender.app/Contents/Linux/ascender-open");
        const QString libraries = tree.prefix + QStringLiteral("/lib/desksuite/lib");
        ASSERT_TRUE(QFileInfo(tree.root + helper).isExecutable());

        QFile action(tree.at(QStringLiteral("share/polkit-1/actions/org.desksuite.ascender.policy")));
        ASSERT_TRUE(action.open(QIODevice::ReadOnly));
        const QByteArray policy = action.readAll();
        // pkexec picks the action by comparing this annotation with the program it is asked to
        // run. With any other path it would fall back to its general action instead of this one.
        EXPECT_TRUE(policy.contains("<annotate key=\"org.freedesktop.policykit.exec.path\">" + helper.toUtf8() + "</annotate>"))
            << policy.toStdString();
        EXPECT_FALSE(policy.contains(kBuildDir.toUtf8()));
        // xmllint with --noout only parses the file, so this checks that it is well formed, which
        // the text search above cannot tell.
        const ToolRun xml = run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), action.fileName()});
        EXPECT_EQ(xml.status, 0) << xml.err.toStdString();
        // The copy Ascender points an administrator at is the same action.
        QFile shipped(tree.at(QStringLiteral("lib/desksuite/Ascender.app/Contents/Resources/org.desksuite.ascender.policy")));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        EXPECT_EQ(shipped.readAll(), policy);

        // The helper and the suite's libraries it loads: fixed paths, never a folder relative to
        // wherever the file happens to be.
        QStringList pending = {tree.root + helper};
        // Libraries can need one another or be needed by several objects, so the visited set keeps
        // the walk from repeating work or running in a circle.
        QSet<QString> seen;
        while (!pending.isEmpty()) {
            const QString object = pending.takeFirst();
            if (seen.contains(object))
                continue;
            seen.insert(object);
            const Dynamic dynamic = dynamicOf(object);
            if (object == tree.root + helper) {
                // The whole run path is compared, so a second folder beside the fixed one fails
                // too. The helper may not use $ORIGIN, which would follow the file if it were
                // copied or linked elsewhere.
                EXPECT_EQ(dynamic.runpath, libraries);
            } else {
                // A library of the fixed folder may name that folder as $ORIGIN.
                EXPECT_TRUE(dynamic.runpath == libraries || dynamic.runpath == QLatin1String("$ORIGIN"))
                    << object.toStdString() << ": " << dynamic.runpath.toStdString();
            }
            // Only names present in the suite's library folder are followed. Others, such as
            // libc.so.6, come from the system and end the walk there.
            for (const QString& needed : dynamic.needed)
                if (QFileInfo::exists(tree.root + libraries + QLatin1Char('/') + needed))
                    pending << tree.root + libraries + QLatin1Char('/') + needed;
        }
        // The helper itself is in the set, so 2 means the helper and at least one library. Without
        // this, a helper linked to nothing of the suite would pass with no library checked.
        EXPECT_GE(seen.size(), 2) << "the helper loads none of the suite's libraries";
        // Only their owner (root, in the package) can replace them or the folders holding them.
        for (const QString& object : std::as_const(seen)) {
            // The walk goes from the file up through its parents and stops before the prefix
            // folder. For T/deb/usr/lib/desksuite/lib/x.so it checks the file, then lib, desksuite
            // and usr/lib, but not usr.
            for (QString path = object; path.size() > (tree.root + tree.prefix).size(); path = QFileInfo(path).absolutePath()) {
                const QFileInfo info(path);
                EXPECT_FALSE(info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) << path.toStdString();
                // The trees belong to whoever unpacked them, so the owner is compared with that of
                // the tree's root folder. That the package itself records root is checked from its
                // listing in DebianPackage.
                EXPECT_EQ(info.ownerId(), QFileInfo(tree.root).ownerId()) << path.toStdString();
            }
        }
    }
}

// Every installed program and plug-in finds the suite's libraries in the installed tree, and
// none searches the build folder.
TEST(InstalledSuite, EveryObjectFindsItsLibrariesInTheInstalledTree)
{
    const Tree& tree = packageTree();
    // A folder that does not exist has an empty canonical path. Were that let through, a run-path
    // entry for another absent folder would also resolve to empty and count as a match.
    const QString libraries = QFileInfo(tree.at(QStringLiteral("lib/desksuite/lib"))).canonicalFilePath();
    ASSERT_FALSE(libraries.isEmpty());
    // The names in this folder decide which needed libraries are the suite's own; all others are
    // left to the system's search.
    const QSet<QString> suiteLibraries = [&] {
        const QStringList names = QDir(libraries).entryList(QDir::Files);
        return QSet<QString>(names.begin(), names.end());
    }();
    const QStringList objects = elfFilesBelow(tree.root);
    // A lower bound, so that the loop cannot pass just because almost no objects were found.
    EXPECT_GT(objects.size(), 30);
    for (const QString& object : objects) {
        SCOPED_TRACE(object.toStdString());
        const Dynamic dynamic = dynamicOf(object);
        EXPECT_FALSE(dynamic.runpath.contains(kBuildDir)) << dynamic.runpath.toStdString();
        bool needsSuite = false;
        for (const QString& needed : dynamic.needed)
            needsSuite |= suiteLibraries.contains(needed);
        // An object that needs only system libraries may have any run path or none, but it has
        // already been checked for the build folder above.
        if (!needsSuite)
            continue;
        QStringList folders;
        for (QString entry : dynamic.runpath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            // Each entry is turned into the folder it means inside the unpacked tree. $ORIGIN
            // becomes the folder of the object, and /usr/lib/desksuite/lib becomes
            // T/deb/usr/lib/desksuite/lib. Resolving the result removes any .. parts, so it can be
            // compared with the library folder.
            entry.replace(QStringLiteral("$ORIGIN"), QFileInfo(object).absolutePath());
            if (entry.startsWith(tree.prefix + QLatin1Char('/')))
                entry.prepend(tree.root);
            folders << QFileInfo(entry).canonicalFilePath();
        }
        EXPECT_TRUE(folders.contains(libraries)) << dynamic.runpath.toStdString();
    }
}

// Installing rewrites run paths in place: anything else of a program or plug-in (its symbols, the
// libraries it needs, its size) is what the build made. (The package's are stripped as well.)
TEST(InstalledSuite, InstalledObjectsAreTheBuiltOnesWithOnlyTheirRunPathRewritten)
{
    // The last tree is the staged install, whose objects keep their size; stripping makes those of
    // the package smaller than the built ones.
    const QString suite = trees().last().at(QStringLiteral("lib/desksuite"));
    // The dynamic symbol table is compared as readelf prints it; -W keeps long names from being
    // cut short, which could hide a difference.
    const auto symbolsOf = [](const QString& path) {
        return run(QStringLiteral("readelf"), {QStringLiteral("-W"), QStringLiteral("--dyn-syms"), path}).out;
    };
    const QStringList objects = elfFilesBelow(suite);
    ASSERT_GT(objects.size(), 30);
    for (const QString& object : objects) {
        SCOPED_TRACE(object.toStdString());
        const QString relative = object.mid(suite.size() + 1);
        // Bundles are built below products, while lib and bin lie directly in the build folder. So
        // Ascender.app/Contents/Linux/ascender-open is sought under products, and
        // lib/libPlatformAudioBackend.so is sought in lib without it.
        QString built = kBuildDir + QStringLiteral("/products/") + relative;
        if (relative.startsWith(QLatin1String("lib/")) || relative.startsWith(QLatin1String("bin/")))
            built = kBuildDir + QLatin1Char('/') + relative;
        ASSERT_TRUE(QFileInfo::exists(built));
        EXPECT_EQ(QFileInfo(object).size(), QFileInfo(built).size());
        EXPECT_EQ(dynamicOf(object).needed, dynamicOf(built).needed);
        const QString symbols = symbolsOf(object);
        // If readelf failed on both files, two empty outputs would compare as equal, so the first
        // must hold something.
        EXPECT_FALSE(symbols.isEmpty());
        EXPECT_EQ(symbols, symbolsOf(built));
    }
}

// An empty run-path entry is the working folder to the loader: a program started from any folder
// would load libraries found there. Neither the installed tree nor the build may have one.
TEST(InstalledSuite, NoRunPathSearchesTheWorkingFolder)
{
    // The name only labels a failure; the folder is searched for ELF files at any depth.
    struct Place
    {
        const char* name;
        QString folder;
    };
    for (const Place& place : {Place{"package", packageTree().root}, Place{"build products", kBuildDir + QStringLiteral("/products")},
                               Place{"build libraries", kBuildDir + QStringLiteral("/lib")}}) {
        const QStringList objects = elfFilesBelow(place.folder);
        EXPECT_FALSE(objects.isEmpty()) << place.name;
        for (const QString& object : objects) {
            const QString runpath = dynamicOf(object).runpath;
            // An empty entry shows as a colon at the start (:/a), at the end (/a:) or as two in a
            // row (/a::/b). A run path that is empty as a whole passes, since it has no entries.
            EXPECT_FALSE(runpath.startsWith(QLatin1Char(':')) || runpath.endsWith(QLatin1Char(':')) ||
                         runpath.contains(QStringLiteral("::")))
                << object.toStdString() << ": " << runpath.toStdString();
        }
    }
}

// Owners and modes are read from the archive's listing, not from the unpacked tree, where files
// belong to the user who unpacked them.
TEST(DebianPackage, EveryFileIsRootOwnedAndWritableByRootAlone)
{
    const ToolRun listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), kTrees + QStringLiteral("/desksuite.deb")});
    ASSERT_EQ(listing.status, 0) << listing.err.toStdString();
    int entries = 0;
    for (const QString& line : listing.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        SCOPED_TRACE(line.toStdString());
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A line holds mode, owner/group, size, date, time and name. A link adds an arrow and its
        // target, so there can be more than six fields.
        ASSERT_GE(fields.size(), 6);
        const QString mode = fields[0];
        EXPECT_EQ(fields[1], QStringLiteral("root/root"));
        // Links are listed with full permissions that have no effect, so their mode is not
        // checked. In a mode such as -rwxrwxr-x, position 5 is the group's write bit, here set and
        // so refused, and position 8 is that of others.
        if (!mode.startsWith(QLatin1Char('l'))) {
            EXPECT_EQ(mode[5], QLatin1Char('-'));
            EXPECT_EQ(mode[8], QLatin1Char('-'));
        }
        ++entries;
    }
    EXPECT_GT(entries, 100);
}

TEST(DebianPackage, DependsOnItsLibrariesAndTheProgramsItStarts)
{
    const ToolRun depends = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), kTrees + QStringLiteral("/desksuite.deb"), QStringLiteral("Depends")});
    ASSERT_EQ(depends.status, 0) << depends.err.toStdString();
    QStringList packages;
    // Commas and bars both separate names, and a version in brackets is dropped, so "a (>= 1), b |
    // c" gives a, b and c. A wanted package therefore also counts when it is listed only as an
    // alternative.
    for (const QString& alternative : depends.out.trimmed().split(QRegularExpression(QStringLiteral("\\s*[,|]\\s*"))))
        packages << alternative.section(QLatin1Char(' '), 0, 0);
    // From the libraries (dpkg-shlibdeps) and from the programs the suite starts by name.
    for (const char* wanted : {"libc6", "libqt6core6", "libqt6widgets6", "libplist3", "xdg-utils", "hfsutils", "pkexec",
                               "dbus-bin", "qt6-image-formats-plugins"})
        EXPECT_TRUE(packages.contains(QLatin1String(wanted))) << wanted << " in " << depends.out.toStdString();
}

// An X server of the test's own: Xvfb picks a free display and names it on standard output.
class Xvfb
{
public:
    // The server is asked to write its display number to descriptor 1, which is the pipe this
    // object reads. False means that it did not start, or ended or stayed silent for 20 seconds.
    bool start()
    {
        // -noreset: the server resets when its last client goes, and refuses the next one meanwhile.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("1280x1024x24")});
        if (!m_server.waitForStarted(10000))
            return false;
        (void)QTest::qWaitFor([&] { return m_server.canReadLine() || m_server.state() != QProcess::Running; }, 20000);
        const QByteArray line = m_server.readLine().trimmed();
        if (line.isEmpty())
            return false;
        // The server prints the bare number, so a line of 1 becomes display :1.
        m_display = QStringLiteral(":") + QString::fromLatin1(line);
        return true;
    }
    // The server is asked to end, then killed if it has not done so within 5 seconds. The last
    // wait lets it finish before the QProcess member is destroyed.
    ~Xvfb()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// Returns the window ids that xdotool prints, one to a line. Nothing is printed when no visible
// window carries the process id, or when the tool fails, so both give an empty list and the caller
// can simply ask again.
QStringList visibleWindowsOf(const QString& display, qint64 pid)
{
    QProcess search;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    search.setProcessEnvironment(environment);
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                             QString::number(pid)});
    search.waitForFinished(10000);
    return QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One run of a program and what it must have loaded. The sound flag is checked both ways: a start
// without it must have no sound library mapped at all.
struct Start
{
    const char* name;
    QString launcher;
    QStringList arguments;
    QStringList plugIns; // below lib/desksuite: bundles it must have loaded from the tree
    bool sound = false;  // uses sound from the start, so the sound stack is loaded from the tree
};

// Tallyo, KavelDock (with a dock drawn by a skin) and dockhost (with docklings named, or none) run from the
// unpacked package under an X server, on a session bus of their own.
TEST(InstalledPrograms, StartFromThePackageAndLoadTheirPlugInsFromIt)
{
    const Tree& tree = packageTree();
    // Mapped files are compared with resolved paths, so the root is resolved too; a link on the
    // way to the tree would otherwise make every comparison fail.
    const QString root = QFileInfo(tree.root).canonicalFilePath();
    const QString suite = tree.at(QStringLiteral("lib/desksuite"));
    // Declared outside the loop, so one server outlives all the programs started on it.
    Xvfb x;
    ASSERT_TRUE(x.start()) << "Xvfb could not be started";
    QTemporaryDir home;
    // The program opens a copy in the temporary home, so a dock it saves does not change the one
    // in the source tree.
    ASSERT_TRUE(QFile::copy(QStringLiteral(SUITE_SOURCE_DIR "/tests/dock/data/Golden.kldock"), home.path() + QStringLiteral("/Golden.kldock")));

    const QList<Start> starts = {
        {"Tallyo", tree.at(QStringLiteral("bin/tallyo")), {}, {}},
        {"KavelDock", tree.at(QStringLiteral("bin/kaveldock")), {home.path() + QStringLiteral("/Golden.kldock")},
         {QStringLiteral("KavelDock.app/Contents/PlugIns/Skins/KLStandard.klskin/Contents/Linux/KLStandard")}},
        {"dockhost", tree.at(QStringLiteral("bin/dockhost")),
         {suite + QStringLiteral("/Beatclock.dockling"), suite + QStringLiteral("/WimbleDockling.dockling")},
         {QStringLiteral("Beatclock.dockling/Contents/Linux/Beatclock"),
          QStringLiteral("WimbleDockling.dockling/Contents/Linux/WimbleDockling")}},
        {"dockhost with the volume dockling", tree.at(QStringLiteral("bin/dockhost")), {suite + QStringLiteral("/Loudbar.dockling")},
         {QStringLiteral("Loudbar.dockling/Contents/Linux/Loudbar"), QStringLiteral("lib/libPlatformAudioBackend.so")}, true},
        // As from the menu, by a user with no docklings of their own: the suite's installed ones.
        {"dockhost with no arguments", tree.at(QStringLiteral("bin/dockhost")), {},
         {QStringLiteral("Beatclock.dockling/Contents/Linux/Beatclock"), QStringLiteral("Diviz.dockling/Contents/Linux/Diviz"),
          QStringLiteral("WimbleDockling.dockling/Contents/Linux/WimbleDockling")},
         true},
    };
    // Each start gets a new session bus, but the home folder and the X server are shared, so
    // whatever one program leaves in the home is there for the next.
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        SessionBusDaemon bus;
        QString why;
        ASSERT_TRUE(bus.start(&why)) << why.toStdString();
        QProcessEnvironment environment = bus.environment(home.path());
        // A platform inherited from the test's environment, such as offscreen, would keep the
        // program from opening an X window, and the wait below would run out.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // The loader searches this variable before an object's RUNPATH, so an inherited value
        // could supply libraries from elsewhere and hide a run path that does not work.
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        environment.insert(QStringLiteral("DISPLAY"), x.display());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(start.launcher, start.arguments);
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();

        // The wait also ends when the program exits, so a crash is reported at once and not after
        // 30 seconds. That case counts as success for the wait, which is why the state is tested
        // again below.
        const bool shown = QTest::qWaitFor([&] { return !visibleWindowsOf(x.display(), program.processId()).isEmpty() ||
                                                        program.state() != QProcess::Running; },
                                           30000);
        EXPECT_TRUE(shown && program.state() == QProcess::Running) << program.readAllStandardError().toStdString();
        // dockhost loads its docklings right after the strip's first paint; the dockling asks for
        // the volume once it is set up.
        QStringList awaited = start.plugIns;
        if (start.sound)
            awaited << QStringLiteral("lib/libPlatformAudioBackend.so");
        for (const QString& plugIn : awaited) {
            // The result of each wait is dropped on purpose: a plug-in that never loads costs 10
            // seconds here and is then reported by the checks on the final list.
            const QString path = QFileInfo(suite + QLatin1Char('/') + plugIn).canonicalFilePath();
            (void)QTest::qWaitFor([&] { return mappedFiles(program.processId()).contains(path); }, 10000);
        }
        // All checks below use this one list, so they judge the same moment.
        const QStringList mapped = mappedFiles(program.processId());
        for (const QString& plugIn : start.plugIns)
            EXPECT_TRUE(mapped.contains(QFileInfo(suite + QLatin1Char('/') + plugIn).canonicalFilePath())) << plugIn.toStdString();
        bool suiteLibraryLoaded = false;
        for (const QString& file : mapped) {
            EXPECT_FALSE(file.startsWith(kBuildDir + QStringLiteral("/lib/")) || file.startsWith(kBuildDir + QStringLiteral("/products/")))
                << file.toStdString();
            // A path in the tree is required, so a copy of this library loaded from elsewhere on
            // the system does not count.
            suiteLibraryLoaded |= file.startsWith(root) && file.contains(QStringLiteral("/lib/desksuite/lib/libPlatformCore"));
        }
        EXPECT_TRUE(suiteLibraryLoaded);
        // The sound stack is loaded on first use only.
        QStringList soundLibraries;
        for (const QString& file : mapped) {
            const QString name = QFileInfo(file).fileName();
            if (name.startsWith(QLatin1String("libpulse")) || name.startsWith(QLatin1String("libsndfile")) ||
                name.startsWith(QLatin1String("libPlatformAudioBackend")))
                soundLibraries << name;
        }
        if (start.sound)
            EXPECT_TRUE(soundLibraries.filter(QRegularExpression(QStringLiteral("^libpulse\\.so"))).size() == 1)
                << soundLibraries.join(' ').toStdString();
        else
            EXPECT_TRUE(soundLibraries.isEmpty()) << soundLibraries.join(' ').toStdString();

        // The program is asked to end before it is killed, and its error output is read only
        // afterwards, so messages written while it shuts down are searched too.
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        // A program can go on running after a skin, dockling or library failed to load, so these
        // messages are the sign of a failure that the window check would not show.
        for (const char* fault : {"no skin named", "dockhost:", "cannot open shared object", "is not a skin"})
            EXPECT_FALSE(errors.contains(QLatin1String(fault))) << errors.toStdString();
    }
}

} // namespace
