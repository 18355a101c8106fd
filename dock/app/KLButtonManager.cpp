/*
 * Keeps button templates by name, starting with four built-in ones, and uses them to dress button
 * cells. A map serves the lookups while a separate list remembers the order of adding, and both
 * change together. A skin can use a template only if the template itself agrees.
 */
#include "KLButtonManager.h"

#include "KavelResources.h"
#include "WorkspaceIcons.h"

KLButtonManager::KLButtonManager()
{
    m_templates.reserve(4);
    for (const KLButtonTemplatePtr& t : {KLButtonTemplatePtr(std::make_shared<KLStandardButton>()),
                                         KLButtonTemplatePtr(std::make_shared<KLSmallButton>()),
                                         KLButtonTemplatePtr(std::make_shared<KLLargeButton>()),
                                         KLButtonTemplatePtr(std::make_shared<KLTextButton>())})
        addButtonTemplate(t);
}

KLButtonManager::~KLButtonManager() = default;

// Unknown and unavailable names are treated differently. A name that is not in the map gives the
// default template, but one that exists and is closed to this skin gives null, so callers must
// check.
KLButtonTemplatePtr KLButtonManager::getButtonTemplate(const QString& name, const QString& skinName) const
{
    const KLButtonTemplatePtr found = m_templates.value(name);
    if (!found)
        return m_templates.value(kDefaultTemplate);
    return found->isAvailableToSkin(skinName) ? found : nullptr;
}

void KLButtonManager::updateButton(KLButtonCell& cell, const KavelItemData& item, const KavelViewData& tab,
                                   const QString& templateName, const QString& skinName, bool allowCustom,
                                   bool withFileIcon) const
{
    // With no usable template the cell is left exactly as it was.
    if (const KLButtonTemplatePtr t = getButtonTemplate(templateName, skinName))
        t->updateButton(cell, item, tab, allowCustom, withFileIcon);
}

// The first template under a name wins; a second is refused, not swapped in. The name is read once
// as the key, so renaming a stored template later does not move it.
bool KLButtonManager::addButtonTemplate(const KLButtonTemplatePtr& buttonTemplate)
{
    if (!buttonTemplate)
        return false;
    const QString name = buttonTemplate->getTemplateName();
    if (m_templates.contains(name))
        return false;
    m_templates.insert(name, buttonTemplate);
    m_names.append(name);
    return true;
}

// The default must stay, because getButtonTemplate() falls back on it for unknown names.
void KLButtonManager::deleteButtonTemplate(const QString& name)
{
    if (name == kDefaultTemplate)
        return;
    if (m_templates.remove(name))
        m_names.removeOne(name);
}

// Walking the list instead of the map keeps the order of adding. Each listed name has a non-null
// template, since null ones are refused when added.
QStringList KLButtonManager::availableTemplatesForSkin(const QString& skinName) const
{
    QStringList names;
    for (const QString& name : m_names) {
        if (m_templates.value(name)->isAvailableToSkin(skinName))
            names.append(name);
    }
    return names;
}

QImage KLButtonManager::getWebLinkImage() const
{
    return WorkspaceIcons::shared().iconForFileType(QStringLiteral("html")).pixmap(32, 32).toImage();
}

QImage KLButtonManager::getGroupEmailImage() const
{
    return KavelResources::image(QStringLiteral("groupEmail"));
}

QImage KLButtonManager::getEmailImage() const
{
    return KavelResources::image(QStringLiteral("email"));
}

QImage KLButtonManager::getUnknownImage() const
{
    return KavelResources::image(QStringLiteral("question.tiff"));
}
