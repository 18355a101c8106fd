#pragma once

#include "Bundle.h"
#include "IconRegistry.h"

#include <QString>

#include <memory>

class QWidget;

// The dockling's bundle, found among the loaded bundles by identifier: its Info values, its
// resource files, its icons (registered under the bundle's creator code) and its interface files.
class CDocklingResources
{
public:
    explicit CDocklingResources(const QString& inIdentifier);
    virtual ~CDocklingResources();

    // Registers Resources/<inName>.icns under (creator, type); creator 0 stands for GetCreator().
    virtual carbon::Status RegisterIcon(const QString& inName, carbon::FourCC inType, carbon::FourCC inCreator,
                                        carbon::IconRef* outIconRef);
    virtual carbon::Status RegisterFileIcon(const QString& inFile, carbon::FourCC inType, carbon::FourCC inCreator,
                                            carbon::IconRef* outIconRef);
    virtual carbon::Status UnregisterIcon(carbon::FourCC inType, carbon::FourCC inCreator);
    // The volume is not looked at: every icon is the process's.
    virtual carbon::IconRef GetIconRef(carbon::FourCC inType, carbon::FourCC inCreator, int16_t inVRefNum);
    // The window inWindowName from Resources/<inNibName>.ui; the caller owns it.
    virtual carbon::Status LoadNibWindow(const QString& inNibName, const QString& inWindowName, QWidget** outWindow);

    // The first four bytes of the signature, the first in the high byte; '????' without a signature.
    carbon::FourCC GetCreator() const;
    // The bundle's Info value for the key as text; a null string without a bundle or such a string.
    QString GetString(const QString& inKey) const;
    QString GetIdentifier() const { return mIdentifier; }
    QString GetSignature() const { return mSignature; }
    std::shared_ptr<const Bundle> GetBundle() const { return mBundle; }
    // The path of Resources/<inName>.<inExtension>.
    carbon::Status FSSpecForResourceFile(const QString& inName, const QString& inExtension, QString* outSpec) const;

private:
    QString mIdentifier;
    QString mSignature;
    std::shared_ptr<const Bundle> mBundle;
};
