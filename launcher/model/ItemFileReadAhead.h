#pragma once

#include "ItemCollection.h"

#include <QString>

#include <atomic>
#include <optional>
#include <thread>

// The item file read, and its shape checked, on a second thread while the program starts (the
// application object, the fonts, the bus claim), for the collection's first load to take instead
// of reading the file again. Reading changes nothing on disk: a file that cannot be used is still
// set aside by that load, once the program knows it runs alone. The load takes the read only
// while the file is the one read; otherwise it reads the file itself, as without this. Made and
// ended on the main thread; one at a time.
class ItemFileReadAhead
{
public:
    explicit ItemFileReadAhead(const QString& path);
    // Waits for the read.
    ~ItemFileReadAhead();
    ItemFileReadAhead(const ItemFileReadAhead&) = delete;
    ItemFileReadAhead& operator=(const ItemFileReadAhead&) = delete;

    // Returns once the file is read.
    void wait();
    // Whether the file may hold items: while it is still being read, and after when it did.
    // (A file that takes long to read is a long list, whose rows show icons.)
    bool mayHoldItems() const { return m_state.load(std::memory_order_acquire) != State::NoItems; }
    bool isReading() const { return m_state.load(std::memory_order_acquire) == State::Reading; }

    // The read of path, once, while the file is unchanged since; nothing otherwise or when no
    // read ahead is alive.
    static std::optional<ItemCollection::ItemFile> take(const QString& path);

private:
    const QString m_path;
    std::optional<ItemCollection::ItemFile> m_read;
    enum class State { Reading, NoItems, Items };
    std::atomic<State> m_state = State::Reading;
    std::thread m_thread;
};
