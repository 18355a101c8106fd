/*
 * Holds the look of a kind of button and applies it to cells, combining it with the item's link
 * and, where custom looks are allowed, the item's and tab's own font, sound and icon. The same
 * values can be written to a template file and read back, with a size limit in both directions.
 * The archive has no field names in its calls, so encoding and decoding must keep the same order.
 * Icons are scaled through one table shared by all templates.
 */
#include "KLButtonTemplate.h"

#include "BoundedFile.h"
#include "NumberRange.h"
#include "ArchiveReader.h"
#include "AtomicFile.h"
#include "ArchiveRegistry.h"
#include "ArchiveWriter.h"
#include "KLButtonCell.h"
#include "KavelArchiving.h"
#include "KavelItemData.h"
#include "KavelResources.h"
#include "KavelViewData.h"
#include "WorkspaceIcons.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QToolTip>
#include <QtDebug>

#include <tuple>

namespace {

// Template files hold one small template; anything larger is not one.
constexpr qint64 kMaxTemplateFileSize = 16 * 1024 * 1024;
// Image and button sides: NaN or infinity gives 0, the rest is kept in 0...1024.
constexpr double kMaxSide = 1024.0;

// Only the size is fixed; family and style follow the platform's tooltip font.
QFont tooltipFont()
{
    QFont font = QToolTip::font();
    font.setPointSizeF(10);
    return font;
}

// The built-in values every built-in template shares.
void setBuiltInLooks(KLButtonTemplate& t, const QString& name, QSizeF button, QSizeF image, int position, int alignment)
{
    t.setTemplateName(name);
    t.setButtonSize(button);
    t.setImageSize(image);
    t.setGradient(KLButtonCell::GradientConcaveWeak);
    t.setBezel(KLButtonCell::BezelRegularSquare);
    t.setImagePosition(position);
    t.setBordered(true);
    t.setTextAlignment(alignment);
    t.setPublic(true);
    t.setSound(ArchivedSound::named(QStringLiteral("Default.aiff")));
    t.setFont(tooltipFont());
}

// The static makes the registration run once, however many templates are made. Both the
// constructor and allowedClasses() call this, so a file can be read before any template has been
// constructed.
void registerClass()
{
    static const bool registered = [] {
        KavelArchiving::registerClasses();
        ArchiveRegistry::registerObjectClass(KLButtonTemplate::kClassName, &KLButtonTemplate::createForReading);
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

KLButtonTemplate::KLButtonTemplate()
{
    registerClass();
}

KLButtonTemplate::~KLButtonTemplate() = default;

ArchiveObjectPtr KLButtonTemplate::createForReading()
{
    return std::make_shared<KLButtonTemplate>();
}

// Goes field by field, so a new saved field must be added here as well as to the encoder and
// decoder. The last picture, m_image, is not carried over.
KLButtonTemplatePtr KLButtonTemplate::copy() const
{
    auto t = create();
    t->setImageSize(getImageSize());
    t->setButtonSize(getButtonSize());
    t->setTemplateName(m_templateName);
    t->setGradient(m_gradient);
    t->setBezel(m_bezel);
    t->setImagePosition(m_imagePosition);
    t->setBordered(m_bordered);
    t->setTextAlignment(m_textAlignment);
    t->setSound(m_sound);
    t->setFont(m_font);
    t->setPublic(m_public);
    t->setSkinName(m_skinName);
    return t;
}

// A width of 2000 is stored as 1024 and one of -8 as 0. A zero side makes sizedIcon() return
// pictures unscaled.
void KLButtonTemplate::setImageSize(const QSizeF& size)
{
    m_imageWidth = float(NumberRange::bounded(size.width(), 0.0, kMaxSide, 0.0));
    m_imageHeight = float(NumberRange::bounded(size.height(), 0.0, kMaxSide, 0.0));
}

void KLButtonTemplate::setButtonSize(const QSizeF& size)
{
    m_buttonWidth = float(NumberRange::bounded(size.width(), 0.0, kMaxSide, 0.0));
    m_buttonHeight = float(NumberRange::bounded(size.height(), 0.0, kMaxSide, 0.0));
}

// A private template fits only the skin it names. The check for an empty name matters: without it,
// a private template with no skin would match a caller that has no skin either.
bool KLButtonTemplate::isAvailableToSkin(const QString& skinName) const
{
    return m_public || (!skinName.isEmpty() && skinName == m_skinName);
}

// Returns the icon untouched if it is null, already the right size, or the template has an empty
// image size. Otherwise it is stretched to fit exactly, so a 64x32 picture becomes 32x32 with its
// proportions changed. The static table has no lock, so calls must stay on one thread.
QImage KLButtonTemplate::sizedIcon(const QImage& icon) const
{
    const QSize size = getImageSize().toSize();
    if (icon.isNull() || size.isEmpty() || icon.size() == size)
        return icon;
    // The shared pictures (e-mail, unknown) are scaled once per size, not once per button.
    static QHash<QString, QImage> scaled;
    // cacheKey() changes when an image's contents change, so an altered picture is not served from
    // an old entry. The size is part of the key because templates of different sizes share the
    // table.
    const QString key = QStringLiteral("%1 %2x%3").arg(icon.cacheKey()).arg(size.width()).arg(size.height());
    const auto found = scaled.constFind(key);
    if (found != scaled.cend())
        return *found;
    const QImage made = icon.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The whole table is dropped once it is past 1024 entries, so it never holds more than 1025.
    // The pictures already handed out survive, because QImage shares its data by reference count.
    if (scaled.size() > 1024)
        scaled.clear();
    scaled.insert(key, made);
    return made;
}

// With allowCustom the font, sound and icon come from the item or tab; without it the template's
// own font and sound are used. The remaining looks come from the template in both cases. With
// withFileIcon false, an ordinary file link that is not marked as missing leaves the cell's image
// alone, which lets a caller dress the button without fetching the icon.
void KLButtonTemplate::updateButton(KLButtonCell& cell, const KavelItemData& item, const KavelViewData& tab,
                                    bool allowCustom, bool withFileIcon)
{
    // Every button of a kind shares its icon: the workspace makes it once per file type.
    const WorkspaceIcons& icons = WorkspaceIcons::shared();
    const QSize iconSize = getImageSize().toSize();
    const QString rawLink = item.getRawLink();
    const QString linkType = item.getType();
    // A lambda, so that the file's icon is looked up only if the test further down asks for it.
    const auto fileIcon = [&] {
        return item.getNotFound() ? KavelResources::image(QStringLiteral("question.tiff"))
                                  : icons.iconImageForFile(rawLink, iconSize);
    };

    QImage icon;
    bool fromFile = false;
    if (allowCustom) {
        cell.setFont(item.getCustomFont() ? item.getLabelFont() : tab.getDefaultFont());

        // The application's strings do not change while it runs; a tab dresses hundreds of buttons.
        static const QString soundDefault = KavelArchiving::localized(QStringLiteral("Default"));
        static const QString soundCustom = KavelArchiving::localized(QStringLiteral("Custom"));
        static const QString soundNone = KavelArchiving::localized(QStringLiteral("None"));
        // The choice is compared with the localized titles. One that matches none of the three
        // leaves the cell's sound as it was.
        const QString choice = item.getSoundChoice();
        if (choice == soundDefault)
            cell.setSound(tab.getDefaultSound());
        if (choice == soundCustom)
            cell.setSound(item.getClickSound());
        if (choice == soundNone)
            cell.setSound(ArchivedSound());

        // An item's own icon wins over its link type. Only links with no fixed picture set
        // fromFile, and their icon is left for later.
        if (item.getCustomIcon())
            icon = item.getIconPicture();
        else if (linkType == KavelLinkType::WebLink)
            icon = icons.iconImageForFileType(QStringLiteral("html"), iconSize);
        else if (linkType == KavelLinkType::GroupEmail)
            icon = KavelResources::image(QStringLiteral("groupEmail"));
        else if (linkType == KavelLinkType::Email)
            icon = KavelResources::image(QStringLiteral("email"));
        else
            fromFile = true;
    } else {
        cell.setFont(m_font);
        cell.setSound(m_sound);
        if (linkType == KavelLinkType::WebLink)
            icon = icons.iconImageForFileType(QStringLiteral("html"), iconSize);
        else
            fromFile = true;
    }

    // A missing file shows the question mark, which costs no look at the file.
    if (!fromFile || withFileIcon || item.getNotFound()) {
        if (fromFile)
            icon = fileIcon();
        // A scaled copy: the named images stay as they are for every other cell.
        m_image = sizedIcon(icon);
        cell.setImage(m_image);
    }
    cell.setTransparent(false);
    cell.setGradientType(m_gradient);
    cell.setBordered(m_bordered);
    cell.setButtonType(KLButtonCell::MomentaryPushIn);
    cell.setTitle(item.getLabel());
    cell.setAlignment(m_textAlignment);
    cell.setImagePosition(m_imagePosition);
    cell.setBezelStyle(m_bezel);
}

// Writes the template as name plus extension in the given folder and returns false, with a logged
// warning, if any step fails. The name has to be a single path component, so an empty name, a
// slash, a dot name or a null character is refused before anything is archived.
bool KLButtonTemplate::saveTemplateToFile(const QString& folder)
{
    const QString name = m_templateName;
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QChar(0))) {
        qWarning().noquote() << "KLButtonTemplate: a template named" << name << "cannot be a file name";
        return false;
    }
    QString why;
    // This pointer shares ownership with an empty one, so it refers to this object without owning
    // it and never deletes it. It is valid only while the template itself lives.
    const std::optional<QByteArray> bytes = ArchiveWriter::archive(ArchiveObjectPtr(ArchiveObjectPtr(), this), &why);
    if (!bytes) {
        qWarning().noquote() << "KLButtonTemplate: cannot archive" << name << why;
        return false;
    }
    // A template larger than the reader takes (a long sound in it) would not open again.
    if (!BoundedFile::fits(bytes->size(), kMaxTemplateFileSize, &why)
        || !AtomicFile::writeFile(folder + QLatin1Char('/') + name + QLatin1Char('.') + kExtension, *bytes, &why)) {
        qWarning().noquote() << "KLButtonTemplate: cannot save" << name << why;
        return false;
    }
    return true;
}

// The size limit applies before any decoding, and only the classes from allowedClasses() are
// passed as acceptable. Null means that reading or decoding failed, with error handed to whichever
// step ran.
KLButtonTemplatePtr KLButtonTemplate::readTemplateFile(const QString& path, QString* error)
{
    const std::optional<QByteArray> bytes = BoundedFile::read(path, kMaxTemplateFileSize, error);
    if (!bytes)
        return nullptr;
    return ArchiveReader::unarchiveObjectOf<KLButtonTemplate>(*bytes, allowedClasses(), error);
}

// Font and Sound are listed because the encoder writes them as objects. Another kind of object in
// the template would need its class added here.
QStringList KLButtonTemplate::allowedClasses()
{
    registerClass();
    return {kClassName, QStringLiteral("Font"), QStringLiteral("Sound")};
}

// The order of these calls is the file's layout. Moving, adding or dropping one shifts everything
// after it, so initWithArchiver() must change in step, and files already saved would no longer
// line up.
void KLButtonTemplate::encodeWithArchiver(ArchiveWriter& writer)
{
    writer.encodeFloatPair(m_imageWidth, m_imageHeight);
    writer.encodeFloatPair(m_buttonWidth, m_buttonHeight);
    writer.encodeString(m_templateName);
    writer.encodeInt(m_gradient);
    writer.encodeInt(m_bezel);
    writer.encodeInt(m_imagePosition);
    writer.encodeBool(m_bordered);
    writer.encodeInt(m_textAlignment);
    writer.encodeObject(QVariant::fromValue(m_sound));
    writer.encodeObject(KavelArchiving::fontObject(m_font));
    writer.encodeBool(m_public);
    writer.encodeString(m_skinName);
}

void KLButtonTemplate::initWithArchiver(ArchiveReader& reader)
{
    // The raw pairs land in the members first and then pass through the setters, which bring them
    // into range: a stored width of 5000 ends up as 1024.
    std::tie(m_imageWidth, m_imageHeight) = reader.decodeFloatPair();
    std::tie(m_buttonWidth, m_buttonHeight) = reader.decodeFloatPair();
    setImageSize(QSizeF(m_imageWidth, m_imageHeight));
    setButtonSize(QSizeF(m_buttonWidth, m_buttonHeight));
    m_templateName = reader.decodeString();
    m_gradient = reader.decodeInt();
    m_bezel = reader.decodeInt();
    m_imagePosition = reader.decodeInt();
    m_bordered = reader.decodeBool();
    m_textAlignment = reader.decodeInt();
    // If no sound can be decoded, the template gets an empty one and reading carries on.
    m_sound = reader.decodeValueOf<ArchivedSound>().value_or(ArchivedSound());
    m_font = reader.decodeValueOf<QFont>();
    m_public = reader.decodeBool();
    m_skinName = reader.decodeString();
}

// The image sits above the title, so of the 60 units of height 32 go to the image and 28 remain
// for title and margins.
KLStandardButton::KLStandardButton()
{
    setBuiltInLooks(*this, QStringLiteral("Default"), {80, 60}, {32, 32}, KLButtonCell::ImageAbove,
                    KLButtonCell::AlignNatural);
}

KLSmallButton::KLSmallButton()
{
    setBuiltInLooks(*this, QStringLiteral("Small"), {50, 50}, {16, 16}, KLButtonCell::ImageAbove,
                    KLButtonCell::AlignNatural);
}

KLLargeButton::KLLargeButton()
{
    setBuiltInLooks(*this, QStringLiteral("Large"), {80, 80}, {48, 48}, KLButtonCell::ImageAbove,
                    KLButtonCell::AlignNatural);
}

// The image sits to the left of the title instead of above it, which is how a button 26 high has
// room for both: the 16-high image leaves 10 to spare.
KLTextButton::KLTextButton()
{
    setBuiltInLooks(*this, QStringLiteral("Text"), {120, 26}, {16, 16}, KLButtonCell::ImageLeft,
                    KLButtonCell::AlignLeft);
}
