#include "ItemFileReadAhead.h"

namespace {

ItemFileReadAhead* current = nullptr;

} // namespace

ItemFileReadAhead::ItemFileReadAhead(const QString& path) : m_path(path)
{
    Q_ASSERT(!current);
    current = this;
    m_thread = std::thread([this] {
        ItemCollection::ItemFile read = ItemCollection::readItemFile(m_path);
        // Changed while it was read: the load reads it again.
        if (FileStamp::of(m_path) == read.stamp)
            m_read = std::move(read);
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
