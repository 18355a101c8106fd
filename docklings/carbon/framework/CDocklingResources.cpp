/*
 * Finds a loaded bundle by identifier once, at construction, and answers later requests from it.
 * Resource lookups go through FSSpecForResourceFile, whose path then feeds the icon registry or
 * the interface-file loader. The bundle's signature supplies the creator code when icons are
 * registered or removed with creator 0. If no bundle was found, text lookups give a null string
 * and file lookups report a missing file.
 */
#include "CDocklingResources.h"

#include "InterfaceFile.h"

#include <QTextStream>
#include <QWidget>

CDocklingResources::CDocklingResources(const QString& inIdentifier) : mIdentifier(inIdentifier)
{
    if (mIdentifier.isEmpty())
        return;
    mBundle = Bundle::loadedBundleWithIdentifier(mIdentifier);
    if (mBundle) {
        const QVariant signature = mBundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleSignature"));
        // A signature of another type is ignored, so GetCreator then falls back to the unknown
        // creator.
        if (signature.typeId() == QMetaType::QString)
            mSignature = signature.toString();
    }
}

CDocklingResources::~CDocklingResources() = default;

carbon::FourCC CDocklingResources::GetCreator() const
{
    if (mSignature.isEmpty())
        return carbon::kUnknownCreator;
    const QByteArray bytes = mSignature.toUtf8().left(4);
    carbon::FourCC creator = 0;
    // Packs the bytes from high to low and fills a short signature with zero bytes: "AB" gives
    // 0x41420000.
    for (int i = 0; i < 4; ++i)
        creator = (creator << 8) | (i < bytes.size() ? uint8_t(bytes.at(i)) : 0);
    return creator;
}

QString CDocklingResources::GetString(const QString& inKey) const
{
    if (!mBundle)
        return QString();
    const QVariant value = mBundle->objectForInfoDictionaryKey(inKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

carbon::Status CDocklingResources::FSSpecForResourceFile(const QString& inName, const QString& inExtension, QString* outSpec) const
{
    if (!outSpec)
        return carbon::kParamErr;
    if (!mBundle)
        return carbon::kFileNotFoundErr;
    const QString path = mBundle->pathForResource(inName, inExtension);
    // An empty path means the bundle has no such resource; outSpec then keeps its old value.
    if (path.isEmpty())
        return carbon::kFileNotFoundErr;
    *outSpec = path;
    return carbon::kNoErr;
}

carbon::Status CDocklingResources::RegisterIcon(const QString& inName, carbon::FourCC inType, carbon::FourCC inCreator,
                                                carbon::IconRef* outIconRef)
{
    QString file;
    const carbon::Status status = FSSpecForResourceFile(inName, QStringLiteral("icns"), &file);
    if (status != carbon::kNoErr)
        return status;
    return RegisterFileIcon(file, inType, inCreator, outIconRef);
}

carbon::Status CDocklingResources::RegisterFileIcon(const QString& inFile, carbon::FourCC inType, carbon::FourCC inCreator,
                                                    carbon::IconRef* outIconRef)
{
    // UnregisterIcon makes the same substitution, so an icon registered with creator 0 can be
    // removed with creator 0.
    const carbon::FourCC creator = inCreator ? inCreator : GetCreator();
    return carbon::IconRegistry::registerFile(creator, inType, inFile, outIconRef);
}

carbon::Status CDocklingResources::UnregisterIcon(carbon::FourCC inType, carbon::FourCC inCreator)
{
    return carbon::IconRegistry::unregister(inCreator ? inCreator : GetCreator(), inType);
}

// The creator is looked up as given; 0 is not replaced by the bundle's own code here.
carbon::IconRef CDocklingResources::GetIconRef(carbon::FourCC inType, carbon::FourCC inCreator, int16_t)
{
    return carbon::IconRegistry::find(inCreator, inType);
}

carbon::Status CDocklingResources::LoadNibWindow(const QString& inNibName, const QString& inWindowName, QWidget** outWindow)
{
    if (!outWindow)
        return carbon::kParamErr;
    if (!mBundle)
        return carbon::kFileNotFoundErr;
    QString path;
    carbon::Status status = FSSpecForResourceFile(inNibName, QStringLiteral("ui"), &path);
    if (status != carbon::kNoErr)
        return status;
    QString error;
    QWidget* window = carbon::InterfaceFile::createWindow(path, inWindowName, GetCreator(), &status, &error);
    // The loader reports the reason through status and error. The text goes to stderr under the
    // bundle identifier, the status goes to the caller, and outWindow is left untouched.
    if (!window) {
        QTextStream(stderr) << mIdentifier << ": " << error << '\n';
        return status;
    }
    *outWindow = window;
    return carbon::kNoErr;
}
