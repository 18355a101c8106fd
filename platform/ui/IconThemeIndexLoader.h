#pragma once

#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

// Reads the fallback icon theme's index (hicolor: hundreds of sections) on a second thread while
// Qt connects to the display. A standard icon of a dialog button makes Qt look the icon up in the
// theme, and Qt reads that index through QSettings, which shares what one QSettings has read of a
// file with every other open on the same file that is still unchanged on disk. Qt therefore finds
// the index read and looks the icon up as before: the icons shown are exactly Qt's own. Make one
// before the QApplication; release() it once the first window is built.
class IconThemeIndexLoader
{
public:
    // The folders Qt searches for icon themes on a Linux desktop.
    IconThemeIndexLoader();
    // The index files read are "<folder>/hicolor/index.theme" of those folders that have one.
    explicit IconThemeIndexLoader(const QStringList& themeFolders);
    ~IconThemeIndexLoader();
    IconThemeIndexLoader(const IconThemeIndexLoader&) = delete;
    IconThemeIndexLoader& operator=(const IconThemeIndexLoader&) = delete;

    // Returns once the indexes are read (at once when there are none).
    void waitUntilRead();
    // Lets the read indexes go; Qt keeps whatever it took from them.
    void release();

    static QStringList defaultThemeFolders();

private:
    void load(const QStringList& indexes);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_read = false;
    bool m_release = false;
    std::thread m_thread;
};
