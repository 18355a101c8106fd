// The one-pass XML reader against the general one: whatever bytes the one-pass reader takes,
// the general reader must take too and read as the same tree. Run it with the dictionary beside
// it, e.g.:
//   build-fuzz/bin/property_list_xml_fuzz -dict=tests/platform/core/fuzz/PropertyListXml.dict corpus/
#include "PropertyListReaders.h"
#include "PropertyListTrees.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QVariant> fast = PropertyList::Readers::commonXml(bytes);
    if (!fast)
        return 0;
    QString error;
    const std::optional<QVariant> general = PropertyList::Readers::general(bytes, &error);
    if (!general) {
        std::fprintf(stderr, "taken by the one-pass reader, refused by the general one: %s\n", qPrintable(error));
        std::abort();
    }
    const QString fastTree = PropertyListTrees::describe(*fast);
    const QString generalTree = PropertyListTrees::describe(*general);
    if (fastTree != generalTree) {
        std::fprintf(stderr, "one-pass: %s\ngeneral:  %s\n", qPrintable(fastTree), qPrintable(generalTree));
        std::abort();
    }
    return 0;
}
