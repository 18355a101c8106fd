// Any bytes as a volume skin's files: read as an icon file (as the skin check and the tile do) and
// as its "info.txt"; each is taken or refused, and a taken text is bounded.
#include "CVolumeSkins.h"
#include "FuzzSupport.h"
#include "IconRegistry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString icon = FuzzSupport::asFile(data, size, QStringLiteral("volume0.icns"));
    if (const carbon::IconRef family = carbon::IconFamily::read(icon))
        family->imageFor(128);

    static CVolumeSkins skins(QStringLiteral("com.vintrel.dockling.volume"));
    const QString info = FuzzSupport::asFile(data, size, QStringLiteral("info.txt"));
    QString text;
    if (skins.LoadInfoFile(info, &text) == carbon::kNoErr && text.size() > CVolumeSkins::kMaxInfoLength)
        std::abort();
    return 0;
}
