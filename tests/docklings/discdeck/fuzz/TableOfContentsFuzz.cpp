// Any bytes as an audio CD's ".TOC.plist": read as a property list, its table parsed and made
// into a disc identifier.
#include "CDDBDiscInfo.h"
#include "CDTableOfContents.h"
#include "FuzzSupport.h"
#include "PropertyList.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    QByteArray table = bytes;
    if (const std::optional<QVariant> plist = PropertyList::fromData(bytes))
        table = plist->toMap().value(QStringLiteral("Format 0x02 TOC Data")).toByteArray();
    if (const std::optional<CDTableOfContents> toc = CDTableOfContents::parse(table)) {
        if (const std::optional<CDDBDiscInfo> info = ComputeCDDBDiscInfo(*toc))
            if (info->numTracks > 99)
                __builtin_trap();
        toc->toBytes();
    }
    return 0;
}
