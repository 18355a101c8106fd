/*
 * Takes one dockling bundle through its life: open checks the folder, loadLibrary maps the shared
 * object and finds its five entry points, init starts it, and unload ends it. m_handle tells
 * whether code is loaded and m_running whether DocklingInit succeeded; calls for menus, commands
 * and toggles pass only while m_running is set. The bundle is registered with Bundle for as long
 * as its code is loaded.
 */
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
    // Keeps the first missing name only, which is the one the error message shows.
    if (!*out && missing->isEmpty())
        *missing = QString::fromLatin1(name);
    return *out != nullptr;
}

} // namespace

std::unique_ptr<LoadedDockling> LoadedDockling::load(const QString& bundlePath, QString* error)
{
    std::unique_ptr<LoadedDockling> dockling = open(bundlePath, error);
    if (!dockling || !dockling->loadLibrary(error))
        return nullptr;
    return dockling;
}

std::unique_ptr<LoadedDockling> LoadedDockling::open(const QString& bundlePath, QString* error)
{
    QString reason;
    std::shared_ptr<Bundle> bundle = Bundle::open(bundlePath, &reason);
    if (!bundle) {
        if (error)
            *error = reason;
        return nullptr;
    }
    if (bundle->executablePath().isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: no CFBundleExecutable in Info.plist").arg(bundle->bundlePath());
        return nullptr;
    }
    std::unique_ptr<LoadedDockling> dockling(new LoadedDockling);
    dockling->m_bundle = std::move(bundle);
    return dockling;
}

bool LoadedDockling::loadLibrary(QString* error)
{
    if (m_handle)
        return true;
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Registered before the code runs, so that the dockling finds its own bundle from its first call.
    Bundle::addLoaded(m_bundle);
    // RTLD_NOW makes an unresolved symbol fail here instead of in a later call. RTLD_LOCAL keeps
    // the equally named entry points of several docklings apart.
    m_handle = dlopen(QFile::encodeName(m_bundle->executablePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // Read at once, since a later dl call may replace the message.
        const char* why = dlerror();
        Bundle::removeLoaded(m_bundle.get());
        return fail(QStringLiteral("%1: %2").arg(m_bundle->bundlePath(), QString::fromLocal8Bit(why ? why : "cannot load")));
    }
    QString missing;
    resolve(m_handle, "DocklingInit", &m_init, &missing);
    resolve(m_handle, "DocklingGetMenu", &m_getMenu, &missing);
    resolve(m_handle, "DocklingDoMenuCommand", &m_doMenuCommand, &missing);
    resolve(m_handle, "DocklingToggle", &m_toggle, &missing);
    resolve(m_handle, "DocklingTerminate", &m_terminate, &missing);
    if (!missing.isEmpty()) {
        // m_running is still false, so unload does not call a DocklingTerminate that may be
        // missing.
        unload();
        return fail(QStringLiteral("%1: no entry point %2").arg(m_bundle->bundlePath(), missing));
    }
    return true;
}

LoadedDockling::~LoadedDockling()
{
    unload();
}

// Without a loaded library the result is -1, which callers treat like any failed init. The URL
// string lives only until this call returns.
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
    // The tree is freed right after the conversion, so the returned entries must not depend on it.
    // A null description gives an empty list.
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
    // Cleared before the call, so a terminate, command or toggle arriving while the dockling shuts
    // down does not reach it.
    m_running = false;
    m_terminate();
}

// Does nothing when no library is loaded, so the destructor may follow an explicit unload. The
// order matters: the dockling stops, its pending deletions run, and only then is its code
// unmapped.
void LoadedDockling::unload()
{
    if (!m_handle)
        return;
    terminate();
    // Objects the dockling deleted late still run its code when they go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dlclose(m_handle);
    m_handle = nullptr;
    // Unregistered last, so code that runs during dlclose, such as static destructors, still has
    // its bundle registered.
    Bundle::removeLoaded(m_bundle.get());
}
