/*
 * Builds, reads and writes the three nested classes of the first dock format: a window holds tabs,
 * and a tab holds launcher items. Constructing any of them by default registers all three with the
 * archive registry, which creates objects through createForReading(). Reading a window then
 * decodes its tabs, and each tab its items, with every initWithArchiver() consuming values in the
 * order its encodeWithArchiver() writes them. Some stored values are read only to keep that order
 * and are then replaced by fixed or system ones. Sizes from files and from setters are held to the
 * same limits.
 */
#include "KavelWindowData.h"

#include "NumberRange.h"
#include "ArchiveReader.h"
#include "ArchiveRegistry.h"
#include "ArchiveWriter.h"
#include "KavelArchiving.h"
#include "KavelSkinData.h"
#include "LibraryPaths.h"
#include "WorkspaceIcons.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QToolTip>

#include <tuple>

namespace {

const QString kFlinger = QStringLiteral("Flinger");
const QString kDefault = QStringLiteral("Default");
// Numbers read from a file: NaN or infinity gives the default, the rest is clamped.
constexpr float kDefaultSpacing = 5.0f;
constexpr float kMaxSpacing = 500.0f;
// Also limits the work in setImageSize(), which scales the icon to these sides: at most 1024 by
// 1024 pixels, about 4 MB at four bytes each.
constexpr float kMaxImageSide = 1024.0f;
constexpr float kMaxLabelSide = 4096.0f;

// Takes the font by value, so the caller's stays unchanged and the result can be used in a
// constructor's initialiser list.
QFont sized(QFont font, qreal points)
{
    font.setPointSizeF(points);
    return font;
}

} // namespace

namespace KavelFirstFormat {

void registerClasses()
{
    // A static local is initialised once, even when several threads arrive together, so the
    // constructors can call this for each object at the cost of a check.
    static const bool registered = [] {
        KavelArchiving::registerClasses();
        ArchiveRegistry::registerObjectClass(KavelWindowData::kClassName, &KavelWindowData::createForReading);
        ArchiveRegistry::registerObjectClass(KavelTabData::kClassName, &KavelTabData::createForReading);
        ArchiveRegistry::registerObjectClass(KavelLauncherData::kClassName, &KavelLauncherData::createForReading);
        return true;
    }();
    // The variable exists only to run its initialiser; its value is not needed.
    Q_UNUSED(registered);
}

QStringList classNames()
{
    // Registering first means the names returned can already be looked up in the registry.
    registerClasses();
    return {KavelWindowData::kClassName, KavelTabData::kClassName, KavelLauncherData::kClassName};
}

} // namespace KavelFirstFormat

// ---- KavelLauncherData ----

KavelLauncherData::KavelLauncherData()
    : m_klItemType(kFlinger), m_clickSound(ArchivedSound::named(QStringLiteral("Default.aiff"))), m_useDefaults(true),
      m_soundChoice(kDefault)
{
    // Runs for default-made objects only. The ZeroState constructor does not register, since the
    // registry reaches it through createForReading(), which is known only after registration.
    KavelFirstFormat::registerClasses();
}

ArchiveObjectPtr KavelLauncherData::createForReading()
{
    // The ZeroState constructor is private, so std::make_shared could not call it; new inside a
    // member can.
    return std::shared_ptr<KavelLauncherData>(new KavelLauncherData(ZeroState{}));
}

KavelLauncherDataPtr KavelLauncherData::copy() const
{
    // The copy constructor takes every member, including m_notFound and m_launchLink, which are
    // not archived and would be lost by writing and reading the item instead.
    return std::make_shared<KavelLauncherData>(*this);
}

void KavelLauncherData::setImageSize(const QSizeF& size)
{
    // A side that is NaN or infinite becomes 0, and 2000 becomes 1024. The fields are stored even
    // when the icon below is left as it is.
    m_imageWidth = float(NumberRange::bounded(size.width(), 0.0, double(kMaxImageSide), 0.0));
    m_imageHeight = float(NumberRange::bounded(size.height(), 0.0, double(kMaxImageSide), 0.0));
    // toSize() rounds to whole pixels, so 0.4 by 32 becomes 0 by 32, which is empty, and the icon
    // is not scaled.
    const QSize side = QSizeF(m_imageWidth, m_imageHeight).toSize();
    if (!m_iconPicture.isNull() && !side.isEmpty())
        m_iconPicture = m_iconPicture.scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void KavelLauncherData::setLengthOfLabel(const QSizeF& size)
{
    // Only the numbers change here; unlike the image size, nothing is scaled to them.
    m_labelWidth = float(NumberRange::bounded(size.width(), 0.0, double(kMaxLabelSide), 0.0));
    m_labelHeight = float(NumberRange::bounded(size.height(), 0.0, double(kMaxLabelSide), 0.0));
}

bool KavelLauncherData::isEqual(const ArchiveObject* other) const
{
    // The cast gives null for a null pointer or another class, and the result is then false. Two
    // items with the same link are equal whatever their label, icon or sound.
    const auto* item = dynamic_cast<const KavelLauncherData*>(other);
    return item && item->m_rawLink == m_rawLink;
}

void KavelLauncherData::setAsFileButton(const QString& path)
{
    const QFileInfo info(path);
    // Drops only the last suffix: "Mail.app" gives "Mail" and "plan.old.txt" gives "plan.old". A
    // name such as ".profile" gives an empty label. The path should not end in a slash, as
    // QFileInfo then sees an empty name and no suffix.
    m_label = info.completeBaseName();
    m_rawLink = path;
    if (!info.exists())
        m_linkType = QStringLiteral("Unknown");
    else if (info.isDir() && info.suffix() == QLatin1String("app"))
        m_linkType = QStringLiteral("App");
    else if (info.isDir())
        m_linkType = QStringLiteral("Folder");
    else
        m_linkType = QStringLiteral("File");
    // Asked for at 32 by 32 whatever the image size fields say, and those fields keep their
    // values. Pixmaps need the GUI application, so call this on its main thread.
    m_iconPicture = WorkspaceIcons::shared().iconForFile(path).pixmap(32, 32).toImage();
}

void KavelLauncherData::encodeWithArchiver(ArchiveWriter& writer)
{
    writer.encodeString(m_label);
    writer.encodeString(m_displayLabel);
    writer.encodeObject(QVariant::fromValue(m_iconPicture));
    writer.encodeString(m_notes);
    // Writes the constant and not m_klItemType, so a type given to setKlItemType() does not
    // outlast a save.
    writer.encodeString(kFlinger);
    writer.encodeString(m_linkType);
    writer.encodeString(m_rawLink);
    writer.encodeObject(QVariant::fromValue(m_clickSound));
    writer.encodeObject(KavelArchiving::fontObject(m_labelFont));
    writer.encodeString(m_launchApp);
    writer.encodeFloatPair(m_imageWidth, m_imageHeight);
    writer.encodeFloatPair(m_labelWidth, m_labelHeight);
    writer.encodeBool(m_useDefaults);
    writer.encodeString(m_soundChoice);
}

void KavelLauncherData::initWithArchiver(ArchiveReader& reader)
{
    m_label = reader.decodeString();
    m_displayLabel = reader.decodeString();
    // A missing picture gives a null QImage, which setImageSize() knows to leave alone.
    m_iconPicture = reader.decodeValueOf<QImage>().value_or(QImage());
    m_notes = reader.decodeString();
    reader.decodeString(); // the stored item type; every item belongs to "Flinger"
    m_linkType = reader.decodeString();
    m_rawLink = reader.decodeString();
    m_clickSound = reader.decodeValueOf<ArchivedSound>().value_or(ArchivedSound());
    m_labelFont = reader.decodeValueOf<QFont>();
    m_launchApp = reader.decodeString();
    // The raw numbers sit in the fields only until the four lines below limit them. The icon is
    // not scaled here, so its real size may differ from the image size read.
    std::tie(m_imageWidth, m_imageHeight) = reader.decodeFloatPair();
    std::tie(m_labelWidth, m_labelHeight) = reader.decodeFloatPair();
    m_imageWidth = NumberRange::bounded(m_imageWidth, 0.0f, kMaxImageSide, 0.0f);
    m_imageHeight = NumberRange::bounded(m_imageHeight, 0.0f, kMaxImageSide, 0.0f);
    m_labelWidth = NumberRange::bounded(m_labelWidth, 0.0f, kMaxLabelSide, 0.0f);
    m_labelHeight = NumberRange::bounded(m_labelHeight, 0.0f, kMaxLabelSide, 0.0f);
    m_useDefaults = reader.decodeBool();
    m_soundChoice = reader.decodeString();
    // The ZeroState left this empty, and the stored value was dropped above.
    m_klItemType = kFlinger;
}

// ---- KavelTabData ----

KavelTabData::KavelTabData()
    : m_label(QStringLiteral("Untitled")), m_type(kFlinger), m_colorPath(LibraryPaths::home()), m_tabColor(Qt::white),
      m_defaultFont(sized(QToolTip::font(), 10)), m_defaultSound(ArchivedSound::named(QStringLiteral("Default.aiff"))),
      m_spacingWidth(5.0f), m_spacingHeight(5.0f), m_buttonSizeName(kDefault), m_soundChoice(kDefault)
{
    KavelFirstFormat::registerClasses();
}

ArchiveObjectPtr KavelTabData::createForReading()
{
    return std::shared_ptr<KavelTabData>(new KavelTabData(ZeroState{}));
}

void KavelTabData::setSpacing(const QSizeF& spacing)
{
    // A side of 0 is allowed and stays 0; the default of 5 replaces only NaN and infinity.
    m_spacingWidth = float(NumberRange::bounded(spacing.width(), 0.0, double(kMaxSpacing), double(kDefaultSpacing)));
    m_spacingHeight = float(NumberRange::bounded(spacing.height(), 0.0, double(kMaxSpacing), double(kDefaultSpacing)));
}

void KavelTabData::encodeWithArchiver(ArchiveWriter& writer)
{
    // Ends with the sound choice, where KavelViewData goes on with skin preferences and a version.
    // The two layouts are therefore not interchangeable, though they begin alike.
    writer.encodeString(m_label);
    writer.encodeString(m_notes);
    writer.encodeString(m_type);
    writer.encodeArrayOf(m_itemData);
    writer.encodeString(m_colorPath);
    writer.encodeObject(QVariant::fromValue(m_tabColor));
    writer.encodeInt(m_order);
    writer.encodeObject(KavelArchiving::fontObject(m_defaultFont));
    writer.encodeObject(QVariant::fromValue(m_defaultSound));
    writer.encodeFloatPair(m_spacingWidth, m_spacingHeight);
    writer.encodeString(m_buttonSizeName);
    writer.encodeString(m_soundChoice);
}

void KavelTabData::initWithArchiver(ArchiveReader& reader)
{
    m_label = reader.decodeString();
    m_notes = reader.decodeString();
    m_type = reader.decodeString();
    // Items are decoded as KavelLauncherData, the item class of this format, each through its own
    // initWithArchiver().
    m_itemData = reader.decodeArrayOf<KavelLauncherData>();
    m_colorPath = reader.decodeString();
    // Only a plain colour is understood here; without one the tab colour is invalid, not white.
    m_tabColor = reader.decodeValueOf<QColor>().value_or(QColor());
    m_order = reader.decodeInt();
    m_defaultFont = reader.decodeValueOf<QFont>();
    m_defaultSound = reader.decodeValueOf<ArchivedSound>().value_or(ArchivedSound());
    std::tie(m_spacingWidth, m_spacingHeight) = reader.decodeFloatPair();
    // Limits the values after std::tie has stored them, so a file with -20 by 7 ends as 0 by 7.
    m_spacingWidth = NumberRange::bounded(m_spacingWidth, 0.0f, kMaxSpacing, kDefaultSpacing);
    m_spacingHeight = NumberRange::bounded(m_spacingHeight, 0.0f, kMaxSpacing, kDefaultSpacing);
    m_buttonSizeName = reader.decodeString();
    m_soundChoice = reader.decodeString();
}

// ---- KavelWindowData ----

KavelWindowData::KavelWindowData()
    : m_type(QStringLiteral("KLStandard")), m_windowColor(KavelSkinData::systemWindowBackgroundColor()),
      m_usingDefaultColor(true), m_defaultColor(KavelSkinData::systemWindowBackgroundColor()),
      m_tabLocation(QStringLiteral("Top")), m_skinName(kDefault),
      m_tabViewLabelFont(sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 13)), m_buttonSizeName(kDefault),
      m_spacingWidth(5.0f), m_spacingHeight(5.0f)
{
    KavelFirstFormat::registerClasses();
}

ArchiveObjectPtr KavelWindowData::createForReading()
{
    return std::shared_ptr<KavelWindowData>(new KavelWindowData(ZeroState{}));
}

QColor KavelWindowData::getDefaultColor() const
{
    // Asks the palette on each call and ignores m_defaultColor, so a changed system colour shows
    // at once. What setDefaultColor() stores reaches only the archive.
    return KavelSkinData::systemWindowBackgroundColor();
}

void KavelWindowData::setSpacing(const QSizeF& spacing)
{
    // Narrowed to float only after bounding, as a double beyond the float range has no valid float
    // value.
    m_spacingWidth = float(NumberRange::bounded(spacing.width(), 0.0, double(kMaxSpacing), double(kDefaultSpacing)));
    m_spacingHeight = float(NumberRange::bounded(spacing.height(), 0.0, double(kMaxSpacing), double(kDefaultSpacing)));
}

void KavelWindowData::encodeWithArchiver(ArchiveWriter& writer)
{
    // The order is the format. A value that reading throws away, such as the type or the default
    // colour, must still be written, or the reader would take the next value in its place.
    writer.encodeString(m_windowFrameName);
    writer.encodeString(m_type);
    writer.encodeObject(QVariant::fromValue(m_windowColor));
    writer.encodeArrayOf(m_tabData);
    writer.encodeBool(m_canModifyBackground);
    writer.encodeBool(m_usingDefaultColor);
    writer.encodeString(m_notes);
    writer.encodeObject(QVariant::fromValue(m_defaultColor));
    writer.encodeString(m_tabLocation);
    writer.encodeInt(m_currentView);
    writer.encodeString(m_skinName);
    writer.encodeObject(KavelArchiving::fontObject(m_tabViewLabelFont));
    writer.encodeString(m_buttonSizeName);
    writer.encodeFloatPair(m_spacingWidth, m_spacingHeight);
}

void KavelWindowData::initWithArchiver(ArchiveReader& reader)
{
    m_windowFrameName = reader.decodeString();
    reader.decodeString(); // the stored skin; first-format docks open in the standard skin
    m_type = QStringLiteral("KLStandard");
    m_windowColor = reader.decodeValueOf<QColor>().value_or(QColor());
    // Tabs are decoded as KavelTabData, and they bring their own items with them.
    m_tabData = reader.decodeArrayOf<KavelTabData>();
    m_canModifyBackground = reader.decodeBool();
    m_usingDefaultColor = reader.decodeBool();
    m_notes = reader.decodeString();
    // Read only to move past the stored default colour; without this call the tab location would
    // be read from the wrong place.
    reader.decodeValueOf<QColor>();
    m_defaultColor = KavelSkinData::systemWindowBackgroundColor();
    m_tabLocation = reader.decodeString();
    m_currentView = reader.decodeInt();
    m_skinName = reader.decodeString();
    // Stays empty when the archive has no font, so users of getTabViewLabelFont() must handle that
    // case.
    m_tabViewLabelFont = reader.decodeValueOf<QFont>();
    m_buttonSizeName = reader.decodeString();
    std::tie(m_spacingWidth, m_spacingHeight) = reader.decodeFloatPair();
    // From here on the spacing obeys the limits of setSpacing(): 750 by NaN in the file becomes
    // 500 by 5.
    m_spacingWidth = NumberRange::bounded(m_spacingWidth, 0.0f, kMaxSpacing, kDefaultSpacing);
    m_spacingHeight = NumberRange::bounded(m_spacingHeight, 0.0f, kMaxSpacing, kDefaultSpacing);
}
