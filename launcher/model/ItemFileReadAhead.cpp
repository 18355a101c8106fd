#include "ItemFileReadAhead.h"

#include <QThread>

namespace {

ItemFileReadAhead* current = nullptr;

} // namespace

ItemFileReadAhead::ItemFileReadAhead(const QString& path) : m_path(path)
{
    Q_ASSERT(!current);
    current = this;
    // Qt takes the first thread that asks for its thread data as the main thread: the reader's
    // must not be the first, before the application object exists.
    QThread::currentThread();
    m_thread = std::thread([this] {
        ItemCollection::ItemFile read = ItemCollection::readItemFile(m_path);
        const bool items = read.isItemList && !read.root->toList().isEmpty();
        // Changed while it was read: the load reads it again.
        if (FileStamp::of(m_path) == read.stamp)
            m_read = std::move(read);
        m_state.store(items ? State::Items : State::NoItems, std::memory_order_release);
    });
}

ItemFileReadAhead::~ItemFileReadAhead()
{
    wait();
    current = nullptr;
}

void ItemFileReadAhead::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<ItemCollection::ItemFile> ItemFileReadAhead::take(const QString& path)
{
    if (!current || current->m_path != path)
        return std::nullopt;
    current->wait();
    std::optional<ItemCollection::ItemFile> read = std::exchange(current->m_read, std::nullopt);
    if (!read || FileStamp::of(path) != read->stamp)
        return std::nullopt;
    return read;
}
