/*
 * Writes bundles and interface files to disk and checks what CDocklingResources and InterfaceFile
 * make of them. A bundle is written with an info dictionary, loaded, and then reached through a
 * CDocklingResources made with the same identifier, which supplies info values, resource files,
 * icons and windows. The later tests hand paths straight to InterfaceFile. There a bad interface
 * file gives a null window, a status and a message, while a bad picture costs only the picture.
 */
#include "CDocklingResources.h"
#include "CDocklingUtils.h"
#include "HostileFiles.h"
#include "InterfaceFile.h"
#include "PipeWatch.h"
#include "QtPrinters.h"
#include "TestBundles.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using carbon::fourCC;

const QString kData = QStringLiteral(SUITE_TEST_DATA);

// An invalid signature leaves the key out, so a missing signature can be told apart from one that
// is present with an odd value.
QVariantMap infoWith(const QString& identifier, const QVariant& signature = QVariant())
{
    QVariantMap info{{"CFBundleIdentifier", identifier}, {"CFBundleShortVersionString", "2.5"}};
    if (signature.isValid())
        info.insert("CFBundleSignature", signature);
    return info;
}

TEST(CDocklingResources, CreatorIsTheSignaturesFirstFourBytesOrQuestionMarks)
{
    struct Case
    {
        QVariant signature;
        carbon::FourCC creator;
    };
    // The bytes are packed from the high end and filled up with zeros: "AB" becomes 0x41, 0x42, 0,
    // 0. Longer text is cut, "ABCDEF" to ABCD, and a number or a missing value falls back to
    // question marks.
    const Case cases[] = {
        {"DKTS", fourCC("DKTS")},
        {QVariant(), fourCC("????")},
        {"", fourCC("????")},
        {"AB", 0x41420000u},
        {"ABCDEF", fourCC("ABCD")},
        {42, fourCC("????")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new identifier for each round keeps the lookup from finding the bundle of an earlier
        // one.
        const QString identifier = QStringLiteral("org.desksuite.test.creator%1").arg(n++);
        TestBundles::Loaded loaded(TestBundles::writeBundle("Creator", infoWith(identifier, c.signature)));
        CDocklingResources res(identifier);
        EXPECT_EQ(res.GetCreator(), c.creator) << c.signature.toString().toStdString();
        EXPECT_EQ(res.GetBundle(), loaded.bundle);
    }
}

TEST(CDocklingResources, WithoutABundleThereIsNothingToRead)
{
    // No bundle with this identifier is loaded. The object can still be asked: strings come back
    // null, files are reported as not found, and the caller's window pointer stays null.
    CDocklingResources res("org.desksuite.test.nobody");
    QString path;
    QWidget* window = nullptr;
    EXPECT_EQ(res.GetCreator(), fourCC("????"));
    EXPECT_EQ(res.GetBundle(), nullptr);
    EXPECT_TRUE(res.GetString("CFBundleShortVersionString").isNull());
    EXPECT_EQ(res.FSSpecForResourceFile("logo", "icns", &path), carbon::kFileNotFoundErr);
    EXPECT_EQ(res.RegisterIcon("logo", fourCC("logo"), 0, nullptr), carbon::kFileNotFoundErr);
    EXPECT_EQ(res.LoadNibWindow("main", "AboutWindow", &window), carbon::kFileNotFoundErr);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(res.GetIdentifier(), "org.desksuite.test.nobody");
}

TEST(CDocklingResources, InfoValuesAndResourceFiles)
{
    TestBundles::Loaded loaded(TestBundles::writeBundle("Files", infoWith("org.desksuite.test.files", "FILE"),
                                                        {kData + "/square.icns"}));
    CDocklingResources res("org.desksuite.test.files");
    EXPECT_EQ(res.GetString("CFBundleShortVersionString"), "2.5");
    EXPECT_TRUE(res.GetString("CFBundleDonationString").isNull());
    EXPECT_EQ(res.GetSignature(), "FILE");

    QString path;
    // The file exists, so the error comes from the null out pointer alone.
    EXPECT_EQ(res.FSSpecForResourceFile("square", "icns", nullptr), carbon::kParamErr);
    EXPECT_EQ(res.FSSpecForResourceFile("square", "icns", &path), carbon::kNoErr);
    EXPECT_EQ(path, loaded.bundle->bundlePath() + "/Contents/Resources/square.icns");
    EXPECT_EQ(res.FSSpecForResourceFile("circle", "icns", &path), carbon::kFileNotFoundErr);
    // From Resources this path would lead to Contents/Info.plist, the bundle's own dictionary.
    EXPECT_EQ(res.FSSpecForResourceFile("../Info", "plist", &path), carbon::kFileNotFoundErr) << "stays inside Resources";
}

TEST(CDocklingResources, IconsRegisterUnderTheBundlesCreatorWhenGivenNone)
{
    const QString broken = kData + "/broken.icns";
    TestBundles::Loaded loaded(TestBundles::writeBundle("Icons", infoWith("org.desksuite.test.icons", "ICON"),
                                                        {kData + "/square.icns", broken}));
    CDocklingResources res("org.desksuite.test.icons");
    const carbon::FourCC type = fourCC("sqre");

    carbon::IconRef icon;
    // Creator 0 stands for the bundle's signature, here ICON, as the registry lookup below
    // confirms.
    ASSERT_EQ(res.RegisterIcon("square", type, 0, &icon), carbon::kNoErr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(carbon::IconRegistry::find(fourCC("ICON"), type), icon);
    EXPECT_EQ(res.GetIconRef(type, fourCC("ICON"), -1), icon);
    EXPECT_GE(icon->images().size(), 2) << "every size of the file";
    EXPECT_EQ(icon->imageFor(32).size(), QSize(32, 32));

    // An explicit creator wins over the signature, so the same type is now registered under ICON
    // and OTHR at once, and the two are removed separately.
    EXPECT_EQ(res.RegisterIcon("square", type, fourCC("OTHR"), nullptr), carbon::kNoErr);
    EXPECT_NE(carbon::IconRegistry::find(fourCC("OTHR"), type), nullptr);
    EXPECT_EQ(res.UnregisterIcon(type, fourCC("OTHR")), carbon::kNoErr);

    EXPECT_EQ(res.UnregisterIcon(type, 0), carbon::kNoErr);
    EXPECT_EQ(carbon::IconRegistry::find(fourCC("ICON"), type), nullptr);
    EXPECT_EQ(res.GetIconRef(type, fourCC("ICON"), -1), nullptr);
    // Removing what is already gone is an error, not a silent success.
    EXPECT_EQ(res.UnregisterIcon(type, 0), carbon::kParamErr);

    EXPECT_EQ(res.RegisterIcon("missing", type, 0, nullptr), carbon::kFileNotFoundErr);
    // A file that is there but cannot be read as an icon has its own error, distinct from a
    // missing file, whether it is named as a resource or by path.
    EXPECT_EQ(res.RegisterIcon("broken", type, 0, nullptr), carbon::kInvalidIconErr);
    EXPECT_EQ(res.RegisterFileIcon(broken, type, 0, nullptr), carbon::kInvalidIconErr);
}

TEST(CDocklingResources, NibWindowsComeFromInterfaceFilesWithTheirControls)
{
    TestBundles::Loaded loaded(TestBundles::writeBundle(
        "Nibs", infoWith("org.desksuite.test.nibs", "NIBS"),
        {TestBundles::testDocklingResource("main.ui"), TestBundles::testDocklingResource("popup.ui"),
         TestBundles::testDocklingResource("logo.icns")}));
    CDocklingResources res("org.desksuite.test.nibs");
    QWidget* raw = nullptr;
    // The three failures are a null out pointer, a file that is absent and a file without the
    // named window; raw stays null through them.
    EXPECT_EQ(res.LoadNibWindow("main", "AboutWindow", nullptr), carbon::kParamErr);
    EXPECT_EQ(res.LoadNibWindow("absent", "AboutWindow", &raw), carbon::kFileNotFoundErr);
    EXPECT_EQ(res.LoadNibWindow("main", "OtherWindow", &raw), carbon::kFileNotFoundErr);
    EXPECT_EQ(raw, nullptr);

    // The logo control shows the icon registered under the bundle's creator.
    ASSERT_EQ(res.RegisterIcon("logo", fourCC("logo"), 0, nullptr), carbon::kNoErr);
    ASSERT_EQ(res.LoadNibWindow("main", "AboutWindow", &raw), carbon::kNoErr);
    // The caller owns the window, so it goes into a smart pointer at once and raw is free for the
    // next load.
    std::unique_ptr<QWidget> about(raw);
    EXPECT_TRUE(about->isWindow());
    EXPECT_EQ(about->windowTitle(), "About Test Dockling");
    EXPECT_EQ(about->size(), QSize(300, 250));
    // Controls are found by a four-character code and a number; prod with number 1 exists, with
    // number 2 it does not.
    auto* logo = qobject_cast<QToolButton*>(CDocklingUtils::FindControl(about.get(), fourCC("logo"), 1));
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->icon().isNull());
    EXPECT_EQ(logo->geometry(), QRect(110, 16, 80, 80));
    EXPECT_EQ(logo->property("iconType"), QVariant("logo")) << "an unknown property is kept on the widget";
    EXPECT_NE(qobject_cast<QLabel*>(CDocklingUtils::FindControl(about.get(), fourCC("prod"), 1)), nullptr);
    EXPECT_EQ(CDocklingUtils::FindControl(about.get(), fourCC("prod"), 2), nullptr);
    EXPECT_EQ(CDocklingUtils::FindControl(nullptr, fourCC("prod"), 1), nullptr);
    // The registry is shared by the whole process, so the icon is taken out again before other
    // tests run.
    res.UnregisterIcon(fourCC("logo"), 0);

    ASSERT_EQ(res.LoadNibWindow("popup", "PopupWindow", &raw), carbon::kNoErr);
    std::unique_ptr<QWidget> popup(raw);
    auto* close = qobject_cast<QPushButton*>(CDocklingUtils::FindControl(popup.get(), fourCC("clos"), 1));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Close");
    ASSERT_NE(popup->layout(), nullptr);
    // indexOf() gives -1 for a widget the layout does not manage.
    EXPECT_GE(popup->layout()->indexOf(close), 0) << "laid out by the file's layout";
}

TEST(InterfaceFile, DamagedOrForeignFilesMakeNoWindow)
{
    const QString folder = TestBundles::newFolder();
    // Markup that breaks off and a foreign root element are parameter errors; a well-formed
    // interface file without the window W counts as not found.
    const std::pair<QByteArray, carbon::Status> cases[] = {
        {"<ui><widget class=\"QWidget\" name=\"W\"><property name=\"text\">", carbon::kParamErr},
        {"<html><body/></html>", carbon::kParamErr},
        {"<ui version=\"4.0\"/>", carbon::kFileNotFoundErr},
    };
    int n = 0;
    for (const auto& [content, expected] : cases) {
        const QString path = folder + QStringLiteral("/f%1.ui").arg(n++);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Starts as success, so the check below proves that the call wrote the status.
        carbon::Status status = carbon::kNoErr;
        QString error;
        EXPECT_EQ(carbon::InterfaceFile::createWindow(path, "W", 0, &status, &error), nullptr);
        EXPECT_EQ(status, expected) << content.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// Past any bound (grid cells, spans, nesting, counts, size) or with an image that is not a plain
// name, a file is refused with a message and no window is made.
TEST(InterfaceFile, FilesPastABoundAreRefused)
{
    const QString folder = TestBundles::newFolder();
    // Wraps a body in a complete file, so a refusal comes from what the body holds and not from
    // broken markup around it.
    const auto window = [](const QByteArray& body) {
        return "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"W\">" + body + "</widget></ui>";
    };
    const auto gridItem = [&](const QByteArray& attributes) {
        return window("<layout class=\"QGridLayout\" name=\"g\"><item " + attributes
                      + "><widget class=\"QLabel\" name=\"l\"/></item></layout>");
    };
    // The 65 widgets are closed again, so the markup is well formed and depth is the one thing
    // wrong with it. They sit inside W, which adds a level of its own.
    QByteArray deep;
    for (int i = 0; i < 65; ++i)
        deep += "<widget class=\"QWidget\" name=\"n\">";
    for (int i = 0; i < 65; ++i)
        deep += "</widget>";
    // Siblings rather than children, so the count is tested without the depth.
    QByteArray many;
    for (int i = 0; i < 5000; ++i)
        many += "<widget class=\"QLabel\" name=\"x\"/>";
    // Row 200 with a span of 100 would end at 300, past 256, though both numbers are in range by
    // themselves. The image cases hold a relative folder, an absolute path and a resource prefix,
    // none of which is a plain name beside the file. The last file is 5 MiB of blanks in
    // well-formed markup, so its size alone gets it refused.
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"row 100000000", gridItem("row=\"100000000\" column=\"0\"")},
        {"column 257", gridItem("row=\"0\" column=\"257\"")},
        {"negative row", gridItem("row=\"-1\" column=\"0\"")},
        {"row span past 256", gridItem("row=\"200\" column=\"0\" rowspan=\"100\"")},
        {"column span 2^31", gridItem("row=\"0\" column=\"0\" colspan=\"2147483647\"")},
        {"row not a number", gridItem("row=\"many\" column=\"0\"")},
        {"nested 65 deep", window(deep)},
        {"5000 widgets", window(many)},
        {"image path with a folder", window("<widget class=\"QLabel\" name=\"i\"><property name=\"pixmap\"><pixmap>../../etc/x.png</pixmap></property></widget>")},
        {"absolute image path", window("<widget class=\"QLabel\" name=\"i\"><property name=\"pixmap\"><pixmap>/etc/x.png</pixmap></property></widget>")},
        {"image from resources", window("<widget class=\"QPushButton\" name=\"i\"><property name=\"icon\"><iconset>:/x.png</iconset></property></widget>")},
        {"geometry 1e9 wide", window("<property name=\"geometry\"><rect><x>0</x><y>0</y><width>1000000000</width><height>10</height></rect></property>")},
        {"font of 100000 points", window("<property name=\"font\"><font><pointsize>100000</pointsize></font></property>")},
        {"larger than 4 MB", window(QByteArray(5 * 1024 * 1024, ' '))},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QStringLiteral("/b%1.ui").arg(n++);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        carbon::Status status = carbon::kNoErr;
        QString error;
        std::unique_ptr<QWidget> made(carbon::InterfaceFile::createWindow(path, "W", 0, &status, &error));
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(status, carbon::kParamErr);
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    }

    // Just inside the bounds the window is made.
    const QString path = folder + "/inside.ui";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Column 0 with a span of 256 reaches the bound exactly, and row 255 with its single row ends
    // at 256 as well.
    file.write(gridItem("row=\"255\" column=\"0\" colspan=\"256\""));
    file.close();
    std::unique_ptr<QWidget> made(carbon::InterfaceFile::createWindow(path, "W"));
    EXPECT_NE(made, nullptr);
}

// An interface file that is a device, a pipe, a folder or a sparse giant makes no window and no wait.
TEST(InterfaceFile, FilesThatAreNotRegularOrPastTheBoundAreRefused)
{
    const QString folder = TestBundles::newFolder();
    for (const HostileFiles::Case& c : HostileFiles::make(folder, "main.ui")) {
        SCOPED_TRACE(c.name.toStdString());
        carbon::Status status = carbon::kNoErr;
        QString error;
        std::unique_ptr<QWidget> made(carbon::InterfaceFile::createWindow(c.path, "W", 0, &status, &error));
        EXPECT_EQ(made, nullptr);
        // This is the status for damaged markup, not the one for a missing file.
        EXPECT_EQ(status, carbon::kParamErr);
        EXPECT_TRUE(error.startsWith(c.path + ": ")) << error.toStdString();
    }
}

// Pictures named by an interface file are read beside it: a real one shows; one that is a pipe, a
// device, a folder or a giant (or a link to one) leaves its control without a picture, the window
// is still made, and nothing waits on the pipe.
TEST(InterfaceFile, PicturesBesideTheFileShowAndHostileOnesAreLeftOut)
{
    // The picture is named twice, as a label's pixmap and as a button's icon, because the two are
    // separate properties and both have to hold.
    const QByteArray ui = "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"W\">"
                          "<widget class=\"QLabel\" name=\"label\"><property name=\"pixmap\"><pixmap>logo.png</pixmap></property></widget>"
                          "<widget class=\"QPushButton\" name=\"button\"><property name=\"icon\"><iconset>logo.png</iconset></property></widget>"
                          "</widget></ui>";
    // Writes main.ui into the folder that holds the picture, since names are resolved beside the
    // file. EXPECT is used because a fatal ASSERT returns without a value and cannot stand in a
    // function that returns one.
    const auto make = [&ui](const QString& folder, const char* expectedName) {
        QFile file(folder + "/main.ui");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ui);
        file.close();
        carbon::Status status = carbon::kNoErr;
        QString error;
        std::unique_ptr<QWidget> made(carbon::InterfaceFile::createWindow(folder + "/main.ui", "W", 0, &status, &error));
        EXPECT_NE(made, nullptr) << expectedName << ": " << error.toStdString();
        return made;
    };

    const QString good = TestBundles::newFolder();
    QImage logo(8, 8, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(good + "/logo.png"));
    std::unique_ptr<QWidget> shown = make(good, "a real picture");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->findChild<QLabel*>("label")->pixmap().size(), QSize(8, 8));
    EXPECT_FALSE(shown->findChild<QPushButton*>("button")->icon().isNull());

    // The size given is 4 GiB plus one byte, 4294967297; without the cast the shift would overflow
    // a 32-bit int.
    const QList<HostileFiles::Case> cases = HostileFiles::make(TestBundles::newFolder(), "logo.png", (qint64(4) << 30) + 1, false);
    const QStringList pipes = HostileFiles::pipesOf(cases);
    ASSERT_EQ(pipes.size(), 1);
    // The watch starts before a window is built, so a reader that opens the pipe during the loop
    // can be counted.
    PipeWatch watch(pipes);
    for (const HostileFiles::Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        std::unique_ptr<QWidget> made = make(QFileInfo(c.path).path(), "a hostile picture");
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->findChild<QLabel*>("label")->pixmap().isNull());
        EXPECT_TRUE(made->findChild<QPushButton*>("button")->icon().isNull());
    }
    // Opening a pipe for reading normally blocks until a writer comes, so even one reader could
    // hang the making of a window.
    EXPECT_EQ(watch.readersSeen(), 0) << "the pipe was opened";
}

} // namespace
