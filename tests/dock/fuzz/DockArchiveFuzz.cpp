// libFuzzer target for the archive reader as a dock file meets it: any bytes, read with the dock's
// classes allowed, and the two blocks of a dock file read again when the root has that shape.
#include "ArchiveReader.h"
#include "KavelArchiving.h"
#include "KavelSkinData.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", "/nonexistent");
    static QGuiApplication app(*argc, *argv);
    KavelArchiving::registerClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList allowed = KavelArchiving::allowedClasses();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QVariant> root = ArchiveReader::unarchive(bytes, allowed);
    if (root && root->metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& block : root->toList()) {
            if (block.metaType().id() == QMetaType::QByteArray)
                ArchiveReader::unarchiveObjectOf<KavelSkinData>(block.toByteArray(), allowed);
        }
    }
    return 0;
}
