#pragma once

#include <QString>

#include <memory>

class DocumentBase;
class KLSkinManager;
class QWidget;

// What a dock document needs of the application controller that makes it.
class KavelDocumentHost
{
public:
    virtual ~KavelDocumentHost() = default;

    // The application's skin registry, shared by every document.
    virtual std::shared_ptr<KLSkinManager> getSkinManager() = 0;
    // The skin name new docks get.
    virtual QString getSkinType() const = 0;
    // The panel shown while a document switches skins; may be null.
    virtual QWidget* getChangingSkinsPanel() = 0;
    // Called for every window a document makes (also after a change of skin): the application's
    // menu bar goes there.
    virtual void dressWindow(QWidget*, DocumentBase*) {}
};
