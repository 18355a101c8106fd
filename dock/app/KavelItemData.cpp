/*
 * Keeps the data of one dock entry and carries it through copies and archives. The archive has no
 * field names here, so encodeWithArchiver and initWithArchiver must list the same values in the
 * same order. Reading starts from createForReading, which skips the usual defaults because
 * initWithArchiver then fills the fields. Writing also trims the item itself, so a saved item can
 * hold less than before.
 */
#include "KavelItemData.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "KavelArchiving.h"

namespace {

const QString kFlinger = QStringLiteral("Flinger");

} // namespace

KavelItemData::KavelItemData()
    : m_label(QLatin1String("")), m_notes(QLatin1String("")), m_klItemType(kFlinger), m_linkType(QLatin1String("")),
      m_rawLink(QLatin1String("")), m_launchLink(QLatin1String("")), m_launchApp(QLatin1String("")),
      m_soundChoice(KavelArchiving::localizedDefault()), m_version(QStringLiteral("2.1"))
{
    KavelArchiving::registerClasses();
}

// Leaves the fields to their in-class initial values; initWithArchiver assigns them afterwards.
KavelItemData::KavelItemData(ZeroState)
{
    KavelArchiving::registerClasses();
}

ArchiveObjectPtr KavelItemData::createForReading()
{
    // One allocation for the item and its count: a dock reads thousands.
    return std::make_shared<KavelItemData>(ZeroState{});
}

// A field added to the class needs a line here as well as in both archive methods, or copies lose
// it. m_launchLink and m_notFound are not handed over here.
KavelItemDataPtr KavelItemData::copy() const
{
    auto item = create();
    item->setLabel(m_label);
    item->setIconPicture(m_iconPicture);
    item->setNotes(m_notes);
    item->setKlItemType(m_klItemType);
    item->setType(m_linkType);
    item->setRawLink(m_rawLink);
    item->setClickSound(m_clickSound);
    item->setLabelFont(m_labelFont);
    item->setLaunchApp(m_launchApp);
    item->setCustomFont(m_customFont);
    item->setSoundChoice(m_soundChoice);
    item->setSkinPrefsDictionary(m_skinPrefsDictionary);
    item->setVersion(m_version);
    item->setCustomIcon(m_customIcon);
    item->setCustomLaunchApp(m_customLaunchApp);
    return item;
}

// A missing entry and an entry that is not a map both give nothing, while a stored empty map comes
// back as an empty map.
std::optional<QVariantMap> KavelItemData::getSkinPrefsData(const QString& skinName) const
{
    const auto it = m_skinPrefsDictionary.constFind(skinName);
    if (it == m_skinPrefsDictionary.cend() || it->metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return it->toMap();
}

// Replaces the skin's whole map; keys of an earlier map are not merged in.
void KavelItemData::addSkinPrefsData(const QString& skinName, const QVariantMap& data)
{
    m_skinPrefsDictionary.insert(skinName, data);
}

// Two items with the same raw link are equal even when label, icon or notes differ. A null or
// foreign object fails the cast and compares unequal.
bool KavelItemData::isEqual(const ArchiveObject* other) const
{
    const auto* item = dynamic_cast<const KavelItemData*>(other);
    return item && item->m_rawLink == m_rawLink;
}

void KavelItemData::encodeWithArchiver(ArchiveWriter& writer)
{
    // Picture, font and sound are kept only when they were chosen for this item. They are cleared
    // in the live object, not just left out of the archive.
    if (!m_customIcon)
        m_iconPicture = QImage();
    if (!m_customFont)
        m_labelFont.reset();
    if (m_soundChoice == KavelArchiving::localizedDefault())
        m_clickSound = ArchivedSound();

    writer.encodeString(m_label);
    writer.encodeObject(QVariant::fromValue(m_iconPicture));
    writer.encodeString(m_notes);
    // Writes the constant, whatever m_klItemType holds; the reader still has to take this string
    // to stay in step.
    writer.encodeString(kFlinger);
    writer.encodeString(m_linkType);
    writer.encodeString(m_rawLink);
    writer.encodeObject(QVariant::fromValue(m_clickSound));
    writer.encodeObject(KavelArchiving::fontObject(m_labelFont));
    writer.encodeString(m_launchApp);
    writer.encodeBool(m_customFont);
    writer.encodeString(m_soundChoice);
    writer.encodeObject(QVariant(m_skinPrefsDictionary));
    writer.encodeString(m_version);
    writer.encodeBool(m_customIcon);
    writer.encodeBool(m_customLaunchApp);
}

void KavelItemData::initWithArchiver(ArchiveReader& reader)
{
    m_label = reader.decodeString();
    m_iconPicture = reader.decodeValueOf<QImage>().value_or(QImage());
    m_notes = reader.decodeString();
    reader.decodeString(); // the stored item type; every item belongs to "Flinger"
    m_linkType = reader.decodeString();
    m_rawLink = reader.decodeString();
    m_clickSound = reader.decodeValueOf<ArchivedSound>().value_or(ArchivedSound());
    m_labelFont = reader.decodeValueOf<QFont>();
    m_launchApp = reader.decodeString();
    m_customFont = reader.decodeBool();
    m_soundChoice = reader.decodeString();
    m_skinPrefsDictionary = reader.decodeDictionary();
    m_version = reader.decodeString();
    m_customIcon = reader.decodeBool();
    m_customLaunchApp = reader.decodeBool();

    // These three are not taken from the archive, so they are reset here.
    m_klItemType = kFlinger;
    m_notFound = false;
    m_launchLink = QString();
}
