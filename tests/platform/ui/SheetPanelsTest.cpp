/*
 * Drives the font and colour panels, the sound picker and the icon picker through their public
 * calls and checks what reaches their callers. The two panels are obtained through shared(), so a
 * test sets the font or colour, the target and the mode it depends on before it shows the panel.
 * The sound and icon tests write their own small files under a fresh home folder and compare what
 * the pickers list, load or refuse. Where a picker would ask the user for a file, a fake file
 * panel gives the answer set beforehand and records how it was asked.
 */
#include "ColorPanel.h"
#include "FilePanel.h"
#include "FontPanel.h"
#include "IconPicker.h"
#include "SoundPicker.h"
#include "SoundService.h"
#include "TestEnvironment.h"

#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Makes the missing parent folders first, because QFile creates a file but not its folder. A short
// write counts as failure, and the file is flushed and closed on return, so callers can read it
// straight away.
bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The font panel stays open over the sheet it serves and tells its target of every choice at
// once, with sizes kept within bounds; a target that goes away hears nothing more.
TEST(FontPanel, SendsEveryChoiceToItsTargetWithTheSizeBounded)
{
    QDialog sheet;
    sheet.show();
    FontPanel& panel = FontPanel::shared();
    auto target = std::make_unique<QObject>();
    QList<QFont> heard;
    // The font goes in before the target is set, so the empty list checked below speaks only for
    // setting the target and showing the panel.
    panel.setPanelFont(QFont("DejaVu Sans", 11));
    // The action carries no font, so the listener asks the panel to convert one, as a real target
    // would.
    panel.setTarget(target.get(), [&]() { heard << panel.convertFont(QFont()); });
    panel.orderFront(&sheet);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.dialog()->parentWidget(), &sheet);
    EXPECT_FALSE(panel.dialog()->isModal());
    EXPECT_TRUE(heard.isEmpty()) << "showing the panel chooses nothing";

    // 15 points passes unchanged, while 1 is raised to the least size and 1000 lowered to the
    // greatest.
    const struct
    {
        double asked;
        double kept;
    } sizes[] = {{15, 15}, {1, FontPanel::kMinPointSize}, {1000, FontPanel::kMaxPointSize}};
    for (const auto& size : sizes) {
        QFont font("DejaVu Serif");
        font.setPointSizeF(size.asked);
        panel.dialog()->setCurrentFont(font);
        ASSERT_FALSE(heard.isEmpty());
        EXPECT_EQ(heard.last().family(), "DejaVu Serif");
        EXPECT_EQ(heard.last().pointSizeF(), size.kept);
    }
    const qsizetype count = heard.size();
    // Destroying the target without telling the panel is the point: the next font change must not
    // reach the lambda, so the count stays put.
    target.reset();
    panel.dialog()->setCurrentFont(QFont("DejaVu Sans", 9));
    EXPECT_EQ(heard.size(), count);
    panel.orderOut();
    EXPECT_FALSE(panel.isVisible());
}

// Not continuous: a change made while the mouse is held is sent once, on release; a change
// made otherwise (typed, or set by a program) is sent at once. Continuous: every change.
TEST(ColorPanel, SendsItsActionOnReleaseUnlessContinuous)
{
    QDialog sheet;
    sheet.show();
    ColorPanel& panel = ColorPanel::shared();
    QObject target;
    QList<QColor> sent;
    panel.setTarget(&target, [&]() { sent << panel.color(); });
    panel.setContinuous(false);
    panel.orderFront(&sheet);
    ASSERT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.dialog()->isModal());

    panel.dialog()->setCurrentColor(Qt::red);
    EXPECT_EQ(sent, QList<QColor>({QColor(Qt::red)}));

    // The mouse events go to a child widget, as real clicks in the dialog mostly do; the dialog
    // itself stands in if it has no children.
    QWidget* inside = panel.dialog()->findChildren<QWidget*>().value(0, panel.dialog());
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(inside, &down);
    panel.dialog()->setCurrentColor(Qt::green);
    panel.dialog()->setCurrentColor(Qt::blue);
    EXPECT_EQ(sent.size(), 1) << "nothing while the mouse is held";
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(inside, &up);
    // Green and blue were both set while the button was down, yet only the last one, blue, is sent
    // on release.
    EXPECT_EQ(sent, QList<QColor>({QColor(Qt::red), QColor(Qt::blue)}));

    panel.setContinuous(true);
    QCoreApplication::sendEvent(inside, &down);
    panel.dialog()->setCurrentColor(Qt::yellow);
    EXPECT_EQ(sent.last(), QColor(Qt::yellow));
    QCoreApplication::sendEvent(inside, &up);

    // Setting the colour from the program sends nothing.
    panel.setColor(Qt::black);
    // Had setColor sent its action, black would now be last in the list.
    EXPECT_EQ(sent.last(), QColor(Qt::yellow));
    // The action refers to local variables of this test, and the panel outlives them, so it is
    // taken away before they go.
    panel.setTarget(nullptr, {});
    panel.orderOut();
}

// Gives each test a fresh home and a system sound folder inside it, so sounds installed on the
// machine don't affect the lists. The folder setting is static and outlasts the fixture, hence the
// reset in the destructor.
class SoundPickerTest : public ::testing::Test
{
public:
    SoundPickerTest()
    {
        home = TestEnvironment::freshHome();
        system = home + "/system";
        SoundPicker::setSystemSoundFolders({system});
    }
    ~SoundPickerTest() override { SoundPicker::setSystemSoundFolders({}); }

    QString home;
    QString system;
    SoundRecorder sounds;
};

TEST_F(SoundPickerTest, ListsTheSystemSoundsThenTheDocksAndPlaysTheOneChosen)
{
    const QString own = home + "/Library/KavelDock/Sounds";
    ASSERT_TRUE(write(system + "/stereo/bell.oga", "b"));
    ASSERT_TRUE(write(system + "/Alarm.WAV", "a"));
    ASSERT_TRUE(write(system + "/readme.txt", "not a sound"));
    ASSERT_TRUE(write(own + "/Tink.aiff", "t"));
    ASSERT_TRUE(write(own + "/Glass.aif", "g"));

    const QList<SoundFile> found = SoundPicker::availableSounds(own);
    QStringList names;
    for (const SoundFile& sound : found)
        names << sound.name;
    // System sounds come first, then the dock's own, each group ordered by name whatever the order
    // of writing. A subfolder is searched (bell.oga), an upper-case ending counts (Alarm.WAV) and
    // readme.txt is left out.
    EXPECT_EQ(names, QStringList({"Alarm.WAV", "bell.oga", "Glass.aif", "Tink.aiff"}));

    SoundPickerDialog dialog(nullptr, own, "Tink.aiff");
    EXPECT_EQ(dialog.chosenPath(), own + "/Tink.aiff");
    EXPECT_TRUE(sounds.recorder->played.isEmpty()) << "the first selection plays nothing";
    dialog.list()->setCurrentRow(0);
    EXPECT_EQ(sounds.recorder->played, QStringList({"file:" + system + "/Alarm.WAV"}));

    // A name from a document only selects among the sounds found.
    for (const QString& name : {QString("../system/Alarm.WAV"), own + "/Tink.aiff", QString("Nothing.aiff")}) {
        // Even the full path of a listed sound is refused, since only a bare name matches.
        EXPECT_FALSE(SoundPicker::findByName(found, name)) << name.toStdString();
        EXPECT_FALSE(dialog.selectName(name)) << name.toStdString();
    }

    // "Other…" takes a sound file from anywhere.
    FakeFilePanelInstaller files;
    ASSERT_TRUE(write(home + "/Desk/Pop.wav", "p"));
    files.fake->answer = home + "/Desk/Pop.wav";
    dialog.chooseOther();
    EXPECT_EQ(files.fake->lastStartFolder, own);
    EXPECT_EQ(dialog.chosenPath(), home + "/Desk/Pop.wav");
}

TEST_F(SoundPickerTest, OnlyRegularSoundFilesOfBoundedSizeAreKept)
{
    ASSERT_TRUE(write(home + "/Tink.aiff", "FORM"));
    ASSERT_TRUE(write(home + "/note.txt", "FORM"));
    ASSERT_TRUE(write(home + "/Empty.aiff", ""));
    QDir().mkpath(home + "/Folder.aiff");
    const ArchivedSound tink = SoundPicker::loadSound(home + "/Tink.aiff");
    EXPECT_EQ(tink.name(), "Tink.aiff");
    EXPECT_EQ(tink.data(), "FORM");
    // Each name fails for its own reason: a wrong ending despite the same bytes as Tink.aiff, no
    // content, a folder, and no such file.
    for (const char* name : {"note.txt", "Empty.aiff", "Folder.aiff", "Missing.aiff"})
        EXPECT_TRUE(SoundPicker::loadSound(home + "/" + name).isNull()) << name;

    QFile big(home + "/Big.aiff");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing gives the file its length without writing the data; one byte over the limit is
    // enough to be refused.
    ASSERT_TRUE(big.resize(SoundPicker::kMaxSoundBytes + 1));
    big.close();
    EXPECT_TRUE(SoundPicker::loadSound(big.fileName()).isNull());
}

TEST(IconPicker, ReadsPicturesOfEveryOfferedKindAndBoundsTheirSize)
{
    const QString home = TestEnvironment::freshHome();
    const struct
    {
        const char* name;
        QSize size;
        QSize kept;
    } cases[] = {
        {"a.png", {32, 16}, {32, 16}},
        {"b.jpg", {20, 20}, {20, 20}},
        {"c.tiff", {10, 30}, {10, 30}},
        {"d.icns", {64, 64}, {64, 64}},
        {"e.png", {2048, 1024}, {IconPicker::kMaxSide, IconPicker::kMaxSide / 2}},
    };
    // Only sizes are compared, so a lossy format such as JPEG passes too. The 2048 by 1024 picture
    // is scaled down with its 2:1 shape kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.size, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        const QString path = home + "/" + c.name;
        ASSERT_TRUE(image.save(path)) << "no writer for this kind";
        EXPECT_EQ(IconPicker::readPicture(path).size(), c.kept);
    }
    // The file starts as a PNG does but holds no image, so reading has to fail on its content
    // rather than its name.
    ASSERT_TRUE(write(home + "/broken.png", "\x89PNG\r\n\x1a\n and nothing more"));
    EXPECT_TRUE(IconPicker::readPicture(home + "/broken.png").isNull());
    EXPECT_TRUE(IconPicker::readPicture(home + "/missing.png").isNull());

    // Through the file panel: types are offered and checked in any letter case.
    FakeFilePanelInstaller files;
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(home + "/Upper.PNG", "PNG"));
    files.fake->answer = home + "/Upper.PNG";
    const std::optional<IconPicker::Choice> chosen = IconPicker::choose(nullptr, "Icon", home + "/Icons");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path, home + "/Upper.PNG");
    EXPECT_EQ(chosen->image.size(), QSize(8, 8));
    EXPECT_EQ(files.fake->lastTypes, IconPicker::iconTypes());
    // A picture that can't be read and a panel left without an answer both give the caller an
    // empty result.
    files.fake->answer = home + "/broken.png";
    EXPECT_FALSE(IconPicker::choose(nullptr, "Icon", home));
    files.fake->answer.reset();
    EXPECT_FALSE(IconPicker::choose(nullptr, "Icon", home));
}

} // namespace
