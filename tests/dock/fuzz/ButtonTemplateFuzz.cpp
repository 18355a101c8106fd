// Any bytes as a button template file: read, then used to dress and draw a button.
#include "FuzzSupport.h"
#include "KLButtonCell.h"
#include "KLButtonTemplate.h"
#include "KavelArchiving.h"
#include "KavelItemData.h"
#include "KavelViewData.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::start(argc, argv);
    KavelArchiving::registerClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzSupport::asFile(data, size, QStringLiteral("Fuzz.klbutton"));
    const KLButtonTemplatePtr read = KLButtonTemplate::readTemplateFile(path);
    if (!read)
        return 0;
    KavelItemData item;
    item.setType(QStringLiteral("Email"));
    KLButtonCell cell;
    read->updateButton(cell, item, KavelViewData(), true);
    read->lastImage();
    return 0;
}
