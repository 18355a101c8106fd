// Any bytes as a dock file opened through the document class, in both formats, so the
// document's own checks and the first-format conversion are reached.
#include "DockTestSupport.h"
#include "FuzzSupport.h"
#include "KLSkinManager.h"
#include "KavelArchiving.h"
#include "KavelDocument.h"

#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::start(argc, argv);
    KavelArchiving::registerClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir plugIns;
    static FakeDocumentHost host(std::make_shared<KLSkinManager>(plugIns.path()));
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    for (const QString& type : {KavelDocument::kDocumentType, KavelDocument::kOtherDocumentType}) {
        KavelDocument document(host);
        QString error;
        if (document.loadDataRepresentation(bytes, type, &error))
            document.dataRepresentationOfType(KavelDocument::kDocumentType, &error);
    }
    return 0;
}
