// Any bytes as a dockling's interface file: the window is made, or refused with a message.
#include "FuzzSupport.h"
#include "InterfaceFile.h"

#include <QWidget>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzSupport::asFile(data, size, QStringLiteral("window.ui"));
    carbon::Status status = 0;
    QString error;
    std::unique_ptr<QWidget> window(carbon::InterfaceFile::createWindow(path, QStringLiteral("Window"), 0, &status, &error));
    if (window)
        window->grab();
    return 0;
}
