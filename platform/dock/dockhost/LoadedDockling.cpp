#include "LoadedDockling.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include <dlfcn.h>
#include <plist/plist.h>

namespace {

template <typename Fn>
bool resolve(void* handle, const char* name, Fn* out, QString* missing)
{
    *out = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!*out && missing->isEmpty())
        *missing = QString::fromLatin1(name);
    return *out != nullptr;
}

} // namespace

std::unique_ptr<LoadedDockling> LoadedDockling::load(const QString& bundlePath, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    QString reason;
    std::shared_ptr<Bundle> bundle = Bundle::open(bundlePath, &reason);
    if (!bundle)
        return fail(reason);
    const QString executable = bundle->executablePath();
    if (executable.isEmpty())
        return fail(QStringLiteral("%1: no CFBundleExecutable in Info.plist").arg(bundle->bundlePath()));

    std::unique_ptr<LoadedDockling> dockling(new LoadedDockling);
    dockling->m_bundle = bundle;
    // Registered before the code runs, so that the dockling finds its own bundle from its first call.
    Bundle::addLoaded(bundle);
    dockling->m_handle = dlopen(QFile::encodeName(executable).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!dockling->m_handle) {
        const char* why = dlerror();
        Bundle::removeLoaded(bundle.get());
        return fail(QStringLiteral("%1: %2").arg(bundle->bundlePath(), QString::fromLocal8Bit(why ? why : "cannot load")));
    }
    void* h = dockling->m_handle;
    QString missing;
    resolve(h, "DocklingInit", &dockling->m_init, &missing);
    resolve(h, "DocklingGetMenu", &dockling->m_getMenu, &missing);
    resolve(h, "DocklingDoMenuCommand", &dockling->m_doMenuCommand, &missing);
    resolve(h, "DocklingToggle", &dockling->m_toggle, &missing);
    resolve(h, "DocklingTerminate", &dockling->m_terminate, &missing);
    if (!missing.isEmpty()) {
        dockling->unload();
        return fail(QStringLiteral("%1: no entry point %2").arg(bundle->bundlePath(), missing));
    }
    return dockling;
}

LoadedDockling::~LoadedDockling()
{
    unload();
}

int32_t LoadedDockling::init(int32_t window)
{
    if (!m_handle)
        return -1;
    const QByteArray url = m_bundle->bundleURL().toEncoded();
    const int32_t status = m_init(window, url.constData());
    // A failed init, a repeated one too, leaves the dockling without its object.
    m_running = status == 0;
    return status;
}

QList<DockMenuEntry> LoadedDockling::menu()
{
    if (!m_running)
        return {};
    plist_t description = m_getMenu();
    QList<DockMenuEntry> entries = DockMenuDescription::fromPlist(description);
    if (description)
        plist_free(description);
    return entries;
}

void LoadedDockling::doMenuCommand(int32_t command)
{
    if (m_running)
        m_doMenuCommand(command);
}

void LoadedDockling::toggle()
{
    if (m_running)
        m_toggle();
}

void LoadedDockling::terminate()
{
    if (!m_running)
        return;
    m_running = false;
    m_terminate();
}

void LoadedDockling::unload()
{
    if (!m_handle)
        return;
    terminate();
    // Objects the dockling deleted late still run its code when they go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dlclose(m_handle);
    m_handle = nullptr;
    Bundle::removeLoaded(m_bundle.get());
}
