// A small host for the Wirewatch module: feeds it the changes of /proc/net/dev once per module
// period and writes its image to a PNG file.
//   wirewatch-host <Wirewatch bundle> <output.png> [frames]
#include "AtomicFile.h"
#include "Bundle.h"
#include "NetStatModule.h"
#include "NetStatSampler.h"
#include "PluginClassTable.h"
#include "PluginLoader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QThread>

#include <clocale>
#include <cstdio>

namespace {

// Returns the exit status, so main can report and leave in one statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "wirewatch-host: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is chosen when QGuiApplication is constructed, so the variable has to be set
    // before that. A platform or display named by the user is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // On Unix, Qt's application object takes the C locale from the environment, so the number
    // format is reset after it is constructed.
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4)
        return fail(QStringLiteral("usage: wirewatch-host <Wirewatch bundle> <output.png> [frames]"));
    bool ok = true;
    const int frames = args.size() == 4 ? args[3].toInt(&ok) : 3;
    if (!ok || frames < 1 || frames > 100000)
        return fail(QStringLiteral("frames must be a number from 1 to 100000"));

    const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(args[1]);
    if (!bundle)
        return fail(QStringLiteral("%1 is not a bundle").arg(args[1]));
    QString error;
    if (bundle->executablePath().isEmpty() || !PluginLoader::load(bundle->executablePath(), &error))
        return fail(QStringLiteral("cannot load %1: %2").arg(args[1], error));
    const PluginClass* principal = bundle->principalClass();
    // Checked before an object is made, so a class of another kind is not instantiated.
    if (!principal || !principal->conformsTo(QLatin1String(kNetStatModuleProtocol)))
        return fail(QStringLiteral("%1 has no network module class").arg(args[1]));
    std::unique_ptr<QObject> object(principal->instantiate());
    auto* module = qobject_cast<NetStatModule*>(object.get());
    if (!module)
        return fail(QStringLiteral("%1 does not answer the module messages").arg(principal->name()));

    // Declared after the object, so it is destroyed first; the module must drop its pointer to the
    // counts before that.
    NetStatSampler sampler;
    const QSize size = module->initModuleWithNetStat(sampler.netStat());
    // Keeps each side the module asks for within 1 to 4096.
    QImage image(size.boundedTo({4096, 4096}).expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int frame = 0; frame < frames; ++frame) {
        // No wait before the first frame: 3 frames at 1 second take about 2 seconds.
        if (frame > 0)
            QThread::msleep(static_cast<unsigned long>(module->animationTimeInterval()) * 1000);
        if (module->isMPUinfoUpdateRequested())
            sampler.sample();
        module->drawImage(image);
    }
    module->moduleWillBeRemoved();

    // Encoded in memory first, so a failed encoding does not touch the output file.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return fail(QStringLiteral("cannot encode %1 as PNG").arg(args[2]));
    if (!AtomicFile::writeFile(args[2], png, &error))
        return fail(QStringLiteral("cannot write %1").arg(error));
    return 0;
}
