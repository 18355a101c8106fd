#pragma once

#include "ArchiveObject.h"
#include "ArchivedSound.h"

#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class KLButtonCell;
class KavelItemData;
class KavelViewData;
class KLButtonTemplate;
using KLButtonTemplatePtr = std::shared_ptr<KLButtonTemplate>;

// A named look for the buttons of a tab: cell and icon sizes, gradient, bezel, image position,
// border, title alignment, and the sound and font used when items may not bring their own.
// Public templates serve every skin; a private one only the skin named in skinName.
// Archivable (".klbutton" files hold one template) and copyable. A published class: skins
// register templates of their own, also of subclasses that dress cells their own way.
class KLButtonTemplate : public ArchiveObject
{
public:
    static inline const QString kClassName = QStringLiteral("KLButtonTemplate");
    static inline const QString kExtension = QStringLiteral("klbutton");

    // Every field zero, empty or off.
    KLButtonTemplate();
    ~KLButtonTemplate() override;
    static KLButtonTemplatePtr create() { return std::make_shared<KLButtonTemplate>(); }
    static ArchiveObjectPtr createForReading();
    // A new template of this base class (also for a built-in one) with every field but the
    // remembered image.
    KLButtonTemplatePtr copy() const;

    QSizeF getImageSize() const { return QSizeF(m_imageWidth, m_imageHeight); }
    // Sides as read or set: NaN and infinities become 0, the rest is kept in 0...1024.
    void setImageSize(const QSizeF& size);
    QSizeF getButtonSize() const { return QSizeF(m_buttonWidth, m_buttonHeight); }
    void setButtonSize(const QSizeF& size);
    QString getTemplateName() const { return m_templateName; }
    void setTemplateName(const QString& name) { m_templateName = name; }
    QString getSkinName() const { return m_skinName; }
    void setSkinName(const QString& name) { m_skinName = name; }
    // Numbers as KLButtonCell describes them.
    int getGradient() const { return m_gradient; }
    void setGradient(int gradient) { m_gradient = gradient; }
    int getBezel() const { return m_bezel; }
    void setBezel(int bezel) { m_bezel = bezel; }
    int getImagePosition() const { return m_imagePosition; }
    void setImagePosition(int position) { m_imagePosition = position; }
    int getTextAlignment() const { return m_textAlignment; }
    void setTextAlignment(int alignment) { m_textAlignment = alignment; }
    bool getBordered() const { return m_bordered; }
    void setBordered(bool bordered) { m_bordered = bordered; }
    bool getPublic() const { return m_public; }
    void setPublic(bool isPublic) { m_public = isPublic; }
    // Used when items may not bring their own.
    void setSound(const ArchivedSound& sound) { m_sound = sound; }
    void setFont(const std::optional<QFont>& font) { m_font = font; }
    // The icon this template last put on a cell (not archived, not copied).
    QImage lastImage() const { return m_image; }

    // True when a skin of that name may use the template: it is public, or private to that skin.
    bool isAvailableToSkin(const QString& skinName) const;

    // Dresses the cell for the item of the tab: font, sound and icon (the item's own ones only
    // when allowCustom), the icon scaled to the image size, then the template's looks and the
    // item's label as title. Without withFileIcon the icon of a file item (the one that costs a
    // look at the file) is left as the cell has it: views dress buttons out of sight that way and
    // give them their icons a moment later.
    virtual void updateButton(KLButtonCell& cell, const KavelItemData& item, const KavelViewData& tab,
                              bool allowCustom, bool withFileIcon = true);

    // Writes the template into "<folder>/<template name>.klbutton"; false when it cannot (also
    // for a name that is not a plain file name).
    bool saveTemplateToFile(const QString& folder);
    // Reads a template file; nothing when it is not one.
    static KLButtonTemplatePtr readTemplateFile(const QString& path, QString* error = nullptr);
    // The classes a template file may hold besides the built-in ones.
    static QStringList allowedClasses();

    QString archiveClassName() const override { return kClassName; }
    void encodeWithArchiver(ArchiveWriter& writer) override;
    void initWithArchiver(ArchiveReader& reader) override;

protected:
    // The font and sound set on the template.
    std::optional<QFont> templateFont() const { return m_font; }
    ArchivedSound templateSound() const { return m_sound; }
    // The icon scaled to the template's image size; null stays null.
    QImage sizedIcon(const QImage& icon) const;

private:
    float m_imageWidth = 0;
    float m_imageHeight = 0;
    float m_buttonWidth = 0;
    float m_buttonHeight = 0;
    QString m_templateName;
    qint32 m_gradient = 0;
    qint32 m_bezel = 0;
    qint32 m_imagePosition = 0;
    bool m_bordered = false;
    qint32 m_textAlignment = 0;
    QImage m_image;
    ArchivedSound m_sound;
    std::optional<QFont> m_font;
    bool m_public = false;
    QString m_skinName;
};

// The four built-in looks; each sets its values when made.
class KLStandardButton : public KLButtonTemplate // "Default": 80 x 60, icon 32 above the title
{
public:
    KLStandardButton();
};

class KLSmallButton : public KLButtonTemplate // "Small": 50 x 50, icon 16 above the title
{
public:
    KLSmallButton();
};

class KLLargeButton : public KLButtonTemplate // "Large": 80 x 80, icon 48 above the title
{
public:
    KLLargeButton();
};

class KLTextButton : public KLButtonTemplate // "Text": 120 x 26, icon 16 left of a left-aligned title
{
public:
    KLTextButton();
};
