// Any bytes as a quotes file: read, and when accepted, formatted and picked from.
#include "FuzzSupport.h"
#include "QuoteManager.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QList<QuoteManager::Quote>> quotes =
        QuoteManager::parseQuotes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!quotes)
        return 0;
    for (const QuoteManager::Quote& quote : *quotes)
        QuoteManager::format(quote);
    return 0;
}
