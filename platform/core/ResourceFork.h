#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

// One resource of a classic resource fork: a four-character type, a signed 16-bit number, an
// optional name (raw bytes, at most 255), the attribute byte and the data.
struct Resource
{
    QByteArray type;
    int16_t id = 0;
    QByteArray name;
    uint8_t attributes = 0;
    QByteArray data;
};

// A resource fork in the public layout: a 16-byte header, the data (each resource's length then
// its bytes), and the map (type list, reference lists, name list). All numbers are big-endian.
// The reader bounds every offset, count and length by the fork's size and refuses references
// that overlap or point into each other, so any bytes are read or refused without harm.
// The same resources can also be kept as a property-list dictionary (type -> list of
// {"Attributes", "Data", "ID", "Name"}), the form disk images carry them in.
class ResourceFork
{
public:
    static constexpr qsizetype kMaxForkSize = 16 * 1024 * 1024; // data offsets have 24 bits

    const QList<Resource>& resources() const { return m_resources; }
    bool isEmpty() const { return m_resources.isEmpty(); }
    // Adds a resource, replacing one of the same type and number.
    void add(const Resource& resource);
    // Adds every resource of other over ours.
    void merge(const ResourceFork& other);
    const Resource* find(const QByteArray& type, int16_t id) const;
    QList<Resource> ofType(const QByteArray& type) const;
    void removeType(const QByteArray& type);

    // Empty when the resources do not fit the layout (a name over 255 bytes, a type that is not
    // four bytes, more than 16 MB of data), with the reason in error.
    std::optional<QByteArray> toBytes(QString* error = nullptr) const;
    static std::optional<ResourceFork> fromBytes(const QByteArray& bytes, QString* error = nullptr);

    QVariantMap toPropertyList() const;
    static std::optional<ResourceFork> fromPropertyList(const QVariantMap& map, QString* error = nullptr);

private:
    QList<Resource> m_resources;
};
