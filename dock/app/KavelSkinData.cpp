/*
 * Keeps the settings of one dock window with its tabs, and moves them in and out of an archive. A
 * new object starts from defaults; one being read starts in the ZeroState, made by
 * createForReading(), and initWithArchiver() then fills it. Archive values carry no names, so
 * encodeWithArchiver() and initWithArchiver() must handle the same fields in the same order.
 * Spacing passes through the same bounds whether it is set or read.
 */
#include "KavelSkinData.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "KavelArchiving.h"
#include "NumberRange.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace {
// Spacing read from a file: NaN or infinity gives the default, the rest is kept in 0...500.
constexpr float kDefaultSpacing = 5.0f;
constexpr float kMaxSpacing = 500.0f;
} // namespace

KavelSkinData::KavelSkinData()
    : m_type(QLatin1String("")), m_windowColor(systemWindowBackgroundColor()), m_usingDefaultColor(true),
      m_defaultColor(systemWindowBackgroundColor()), m_tabLocation(QStringLiteral("Obsolete")),
      m_skinName(QStringLiteral("Default")), m_buttonSizeName(QStringLiteral("Default")), m_spacingWidth(5.0f),
      m_spacingHeight(5.0f), m_version(QStringLiteral("2.1"))
{
    // Both constructors register the archive classes, so an object made either way can be written
    // or read at once.
    KavelArchiving::registerClasses();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The size replaces the system's own; family and style stay the user's.
    font.setPointSizeF(13);
    m_tabViewLabelFont = font;
}

// Skips the defaults of the public constructor, as initWithArchiver() assigns the fields from the
// archive.
KavelSkinData::KavelSkinData(ZeroState)
{
    KavelArchiving::registerClasses();
}

ArchiveObjectPtr KavelSkinData::createForReading()
{
    return std::shared_ptr<KavelSkinData>(new KavelSkinData(ZeroState{}));
}

QColor KavelSkinData::systemWindowBackgroundColor()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
}

// Goes field by field through the setters on a fresh default object. A field added to the class
// must be added here too, or the copy silently keeps its default.
KavelSkinDataPtr KavelSkinData::copy() const
{
    auto window = create();
    window->setWindowFrameName(m_windowFrameName);
    window->setType(m_type);
    window->setWindowColor(m_windowColor);
    window->setTabData(m_tabData);
    window->setCanModifyBackground(m_canModifyBackground);
    window->setUsingDefaultColor(m_usingDefaultColor);
    window->setNotes(m_notes);
    window->setDefaultColor(m_defaultColor);
    window->setTabLocation(m_tabLocation);
    window->setCurrentView(m_currentView);
    window->setSkinName(m_skinName);
    window->setTabViewLabelFont(m_tabViewLabelFont);
    window->setSpacing(getSpacing());
    window->setButtonSizeName(m_buttonSizeName);
    window->setSkinPrefsDictionary(m_skinPrefsDictionary);
    window->setVersion(m_version);
    return window;
}

void KavelSkinData::setSpacing(const QSizeF& spacing)
{
    // Bounded as double and narrowed afterwards, so a huge width cannot overflow the float: 620
    // gives 500, -3 gives 0, NaN gives 5.
    m_spacingWidth = float(NumberRange::bounded(spacing.width(), 0.0, double(kMaxSpacing), double(kDefaultSpacing)));
    m_spacingHeight = float(NumberRange::bounded(spacing.height(), 0.0, double(kMaxSpacing), double(kDefaultSpacing)));
}

std::optional<QVariantMap> KavelSkinData::getSkinPrefsData(const QString& skinName) const
{
    const auto it = m_skinPrefsDictionary.constFind(skinName);
    // The end test must come first, since the end iterator may not be dereferenced. The type test
    // keeps an entry that is no map from turning into an empty one, so callers can tell "no data"
    // from "empty data".
    if (it == m_skinPrefsDictionary.cend() || it->metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return it->toMap();
}

void KavelSkinData::addSkinPrefsData(const QString& skinName, const QVariantMap& data)
{
    // An entry already stored under that name is replaced whole, not merged.
    m_skinPrefsDictionary.insert(skinName, data);
}

void KavelSkinData::encodeWithArchiver(ArchiveWriter& writer)
{
    // Adding, dropping or moving a line here changes the format and needs the same change in
    // initWithArchiver().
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
    writer.encodeObject(QVariant(m_skinPrefsDictionary));
    writer.encodeString(m_version);
}

void KavelSkinData::initWithArchiver(ArchiveReader& reader)
{
    m_windowFrameName = reader.decodeString();
    m_type = reader.decodeString();
    // Without a stored colour the result is an invalid QColor, not the default one.
    m_windowColor = reader.decodeValueOf<QColor>().value_or(QColor());
    m_tabData = reader.decodeArrayOf<KavelViewData>();
    m_canModifyBackground = reader.decodeBool();
    m_usingDefaultColor = reader.decodeBool();
    m_notes = reader.decodeString();
    reader.decodeValueOf<QColor>(); // the stored default colour; the system's is used instead
    m_defaultColor = systemWindowBackgroundColor();
    m_tabLocation = reader.decodeString();
    m_currentView = reader.decodeInt();
    m_skinName = reader.decodeString();
    // Stays empty when no font was read; the 13-point default is not put back.
    m_tabViewLabelFont = reader.decodeValueOf<QFont>();
    m_buttonSizeName = reader.decodeString();
    const auto [width, height] = reader.decodeFloatPair();
    // Same limits as setSpacing(), which is bypassed here because the pair is already float.
    m_spacingWidth = NumberRange::bounded(width, 0.0f, kMaxSpacing, kDefaultSpacing);
    m_spacingHeight = NumberRange::bounded(height, 0.0f, kMaxSpacing, kDefaultSpacing);
    m_skinPrefsDictionary = reader.decodeDictionary();
    m_version = reader.decodeString();
}
