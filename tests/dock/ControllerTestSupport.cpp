#include "ControllerTestSupport.h"

#include "KavelDocument.h"

RecordingSkin* RecordingSkin::attachTo(KavelDocument& document)
{
    const QList<DocumentWindowController*> before = document.windowControllers();
    auto* recorder = new RecordingSkin;
    recorder->setWindow(new QWidget);
    // Added first so that the document never runs out of controllers (and closes) on the way.
    document.addWindowController(recorder);
    for (DocumentWindowController* controller : before)
        document.removeWindowController(controller);
    return recorder;
}
