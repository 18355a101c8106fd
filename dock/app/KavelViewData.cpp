/*
 * Keeps one tab of a dock with its items, look, sound and per-skin preferences, and moves them in
 * and out of an archive. Defaults serve new tabs, while createForReading() makes a ZeroState
 * object for initWithArchiver() to fill. Writing and reading go through the fields in one fixed
 * order. The tab colour is the one field stored in two forms, a plain colour or a colour with a
 * pattern, and the reader tells them apart by the type it receives.
 */
#include "KavelViewData.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "KavelArchiving.h"
#include "NumberRange.h"
#include "PatternColor.h"

#include <QToolTip>

namespace {
// Spacing read from a file: NaN or infinity gives the default, the rest is kept in 0...500.
constexpr float kDefaultSpacing = 5.0f;
constexpr float kMaxSpacing = 500.0f;
} // namespace

KavelViewData::KavelViewData()
    : m_label(KavelArchiving::localized(QStringLiteral("Untitled"))), m_notes(QLatin1String("")),
      m_type(QStringLiteral("Flinger")), m_colorPath(QLatin1String("")), m_tabColor(Qt::white),
      m_defaultSound(ArchivedSound::named(QStringLiteral("Default.aiff"))), m_spacingWidth(5.0f), m_spacingHeight(5.0f),
      m_buttonSizeName(QStringLiteral("Default")), m_soundChoice(KavelArchiving::localizedDefault()),
      m_version(QStringLiteral("2.1"))
{
    KavelArchiving::registerClasses();
    // Taken from the tooltip font, so QApplication must exist before a default tab is made.
    QFont font = QToolTip::font();
    font.setPointSizeF(10);
    m_defaultFont = font;
}

// Leaves out label, fonts, sound and the other defaults, so nothing from them can pass for a value
// read from the archive.
KavelViewData::KavelViewData(ZeroState)
{
    KavelArchiving::registerClasses();
}

ArchiveObjectPtr KavelViewData::createForReading()
{
    return std::shared_ptr<KavelViewData>(new KavelViewData(ZeroState{}));
}

// Each field is handed over by hand, colour and pattern separately. A new field needs a line here,
// or copies fall back to its default.
KavelViewDataPtr KavelViewData::copy() const
{
    auto tab = create();
    tab->setLabel(m_label);
    tab->setType(m_type);
    tab->setNotes(m_notes);
    tab->setItemData(m_itemData);
    tab->setColorPath(m_colorPath);
    tab->setTabColor(m_tabColor);
    tab->setTabPattern(m_tabPattern);
    tab->setOrder(m_order);
    tab->setDefaultFont(m_defaultFont);
    tab->setDefaultSound(m_defaultSound);
    tab->setSpacing(getSpacing());
    tab->setButtonSizeName(m_buttonSizeName);
    tab->setSoundChoice(m_soundChoice);
    tab->setSkinPrefsDictionary(m_skinPrefsDictionary);
    tab->setVersion(m_version);
    return tab;
}

void KavelViewData::setSpacing(const QSizeF& spacing)
{
    // Limits each side on its own: 12 by 900 becomes 12 by 500, and an infinite width becomes 5
    // while the height keeps its value.
    m_spacingWidth = float(NumberRange::bounded(spacing.width(), 0.0, double(kMaxSpacing), double(kDefaultSpacing)));
    m_spacingHeight = float(NumberRange::bounded(spacing.height(), 0.0, double(kMaxSpacing), double(kDefaultSpacing)));
}

std::optional<QVariantMap> KavelViewData::getSkinPrefsData(const QString& skinName) const
{
    const auto it = m_skinPrefsDictionary.constFind(skinName);
    // A missing name and a value of another type both give nullopt; an empty map that was stored
    // comes back as an empty map.
    if (it == m_skinPrefsDictionary.cend() || it->metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return it->toMap();
}

void KavelViewData::addSkinPrefsData(const QString& skinName, const QVariantMap& data)
{
    m_skinPrefsDictionary.insert(skinName, data);
}

void KavelViewData::encodeWithArchiver(ArchiveWriter& writer)
{
    // Label, notes, type is the stored order, which differs from that of the copy() calls;
    // initWithArchiver() follows this one.
    writer.encodeString(m_label);
    writer.encodeString(m_notes);
    writer.encodeString(m_type);
    writer.encodeArrayOf(m_itemData);
    writer.encodeString(m_colorPath);
    // A plain colour is written as it always was; only a pattern needs the newer class.
    if (m_tabPattern.isNull())
        writer.encodeObject(QVariant::fromValue(m_tabColor));
    else
        writer.encodeObject(QVariant::fromValue(PatternColor(m_tabColor, m_tabPattern)));
    writer.encodeInt(m_order);
    writer.encodeObject(KavelArchiving::fontObject(m_defaultFont));
    writer.encodeObject(QVariant::fromValue(m_defaultSound));
    writer.encodeFloatPair(m_spacingWidth, m_spacingHeight);
    writer.encodeString(m_buttonSizeName);
    writer.encodeString(m_soundChoice);
    writer.encodeObject(QVariant(m_skinPrefsDictionary));
    writer.encodeString(m_version);
}

void KavelViewData::initWithArchiver(ArchiveReader& reader)
{
    m_label = reader.decodeString();
    m_notes = reader.decodeString();
    m_type = reader.decodeString();
    m_itemData = reader.decodeArrayOf<KavelItemData>();
    m_colorPath = reader.decodeString();
    // Read as a bare object first, because its class is known only once it has been decoded.
    // Asking for a QColor directly would not cover tabs with a pattern.
    const QVariant color = reader.decodeObject();
    // Both are cleared before the test, so reading into an object already in use leaves no old
    // pattern behind a plain colour.
    m_tabColor = QColor();
    m_tabPattern = QImage();
    if (color.metaType() == QMetaType::fromType<QColor>()) {
        m_tabColor = color.value<QColor>();
    } else if (color.metaType() == QMetaType::fromType<PatternColor>()) {
        // A pattern comes with its colour, and both are restored, so writing the tab again picks
        // the PatternColor form whenever the pattern is not null.
        m_tabColor = color.value<PatternColor>().color();
        m_tabPattern = color.value<PatternColor>().pattern();
    } else if (color.isValid()) {
        // Reached only by a valid object of a third type. An absent colour gives an invalid
        // QVariant, which is accepted and leaves m_tabColor invalid.
        reader.fail(QStringLiteral("a tab colour is neither a Color nor a PatternColor"));
    }
    m_order = reader.decodeInt();
    m_defaultFont = reader.decodeValueOf<QFont>();
    // With no sound stored, the tab gets an empty ArchivedSound, not "Default.aiff".
    m_defaultSound = reader.decodeValueOf<ArchivedSound>().value_or(ArchivedSound());
    const auto [width, height] = reader.decodeFloatPair();
    m_spacingWidth = NumberRange::bounded(width, 0.0f, kMaxSpacing, kDefaultSpacing);
    m_spacingHeight = NumberRange::bounded(height, 0.0f, kMaxSpacing, kDefaultSpacing);
    m_buttonSizeName = reader.decodeString();
    m_soundChoice = reader.decodeString();
    m_skinPrefsDictionary = reader.decodeDictionary();
    m_version = reader.decodeString();
}
