#pragma once

#include "KLButtonTemplate.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

class KLButtonCell;
class KavelItemData;
class KavelViewData;

// The button templates of one skin by name, starting with the four built-in ones ("Default",
// "Small", "Large", "Text"), and the standard icons of link items. Every skin controller owns one.
class KLButtonManager
{
public:
    static inline const QString kDefaultTemplate = QStringLiteral("Default");

    KLButtonManager();
    virtual ~KLButtonManager();
    KLButtonManager(const KLButtonManager&) = delete;
    KLButtonManager& operator=(const KLButtonManager&) = delete;

    // The template of that name when the skin may use it; nullptr when it is private to another
    // skin; the "Default" template when no template has that name. An empty skin name is no
    // skin: it reaches public templates only.
    KLButtonTemplatePtr getButtonTemplate(const QString& name, const QString& skinName) const;
    // Dresses the cell with the template found as getButtonTemplate finds it; a template private
    // to another skin leaves the cell as it is.
    void updateButton(KLButtonCell& cell, const KavelItemData& item, const KavelViewData& tab,
                      const QString& templateName, const QString& skinName, bool allowCustom,
                      bool withFileIcon = true) const;
    // Registers the template under its name; false, registering nothing, when the name is taken.
    bool addButtonTemplate(const KLButtonTemplatePtr& buttonTemplate);
    // Removes the template of that name; "Default" stays.
    void deleteButtonTemplate(const QString& name);
    // The names the skin may use, in the order they were registered.
    QStringList availableTemplatesForSkin(const QString& skinName) const;

    QImage getWebLinkImage() const;     // the desktop's icon for ".html" files
    QImage getGroupEmailImage() const;  // the application's image "groupEmail"
    QImage getEmailImage() const;       // the application's image "email"
    QImage getUnknownImage() const;     // the application's image "question.tiff"

private:
    QStringList m_names; // registration order
    QHash<QString, KLButtonTemplatePtr> m_templates;
};
