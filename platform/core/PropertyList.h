#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// libplist's own handle type, declared the same way so this header needs no libplist include.
typedef void* plist_t;

// Property lists as QVariant trees:
//   dict -> QVariantMap, array -> QVariantList, string -> QString, data -> QByteArray,
//   boolean -> bool, integer -> qint64, real -> double, date -> QDateTime (UTC).
// On the way in, QVariantHash and QStringList, the other integer types and float are accepted too
// (a float becomes the real of its exact value). A keyed-archive UID reads as {"CF$UID": n}.
// XML dates keep whole seconds; binary dates keep milliseconds.
// Trees nested more than 512 deep are refused. Before libplist reads bytes they are checked, so no
// input can make it abort: a string or key holding a NUL, a cycle, more than 2,000,000 values (shared
// binary objects counted at each use), more than 64 MB, or a date past the 32-bit range is refused.
// Every function reports failure through its result and the optional error text; damaged input
// never aborts.
//
// The writer never makes what the reader refuses: a tree that would be nested too deeply, hold too
// many values or take more bytes than the bound (a date the reader would not take is refused by
// itself) gives nothing, with an error naming the limit.
namespace PropertyList {

// The most bytes read as a property list, and so the most written.
inline constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

// Reads an XML or binary property list; a file of more than bound bytes is refused unread.
std::optional<QVariant> read(const QString& path, QString* error = nullptr, qint64 bound = kMaxBytes);
std::optional<QVariant> fromData(const QByteArray& data, QString* error = nullptr);

// Text a property list can carry, the one rule for every string and key the writer is given:
// XML 1.0 cannot carry the C0 controls other than tab, line feed and carriage return, nor
// U+FFFE, U+FFFF or a surrogate without its partner, so each of them becomes U+FFFD (the
// replacement character); everything else, pairs outside the BMP included, is kept. The writer
// applies it to XML and binary forms alike, so both read back equal, by our reader and by any
// other. Text from peers is passed through it where it comes in, so what is shown is what is kept.
QString storableText(const QString& text);

// A carriage return is written as a character reference: XML readers turn a raw one into a line
// feed. Nothing when the XML would be larger than bound (a store whose reader takes less than a
// property list may be gives its reader's bound).
std::optional<QByteArray> toXml(const QVariant& value, QString* error = nullptr, qint64 bound = kMaxBytes);
// Writes XML atomically: the old file stays whole until the new one is complete, and stays as it
// is when the new one would be refused by read() with the same bound.
bool write(const QVariant& value, const QString& path, QString* error = nullptr, qint64 bound = kMaxBytes);

// For C borders. toPlist returns a new tree the caller frees with plist_free, or nullptr when
// the value has no property-list form. fromPlist leaves the node to its owner.
plist_t toPlist(const QVariant& value, QString* error = nullptr);
std::optional<QVariant> fromPlist(plist_t node, QString* error = nullptr);

} // namespace PropertyList
