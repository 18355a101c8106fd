#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// The two readers behind PropertyList::fromData, apart so that they can be compared.
namespace PropertyList::Readers {

// One pass over the XML form as writers make it: an optional XML declaration and DOCTYPE,
// comments and whitespace between elements, the plist elements without attributes (plist's
// version="1.0" aside), the five predefined entities and character references. Values are built
// as the general reader builds them. Anything else, or anything near the general reader's
// bounds, gives nothing: those bytes are for the general reader alone, so results and errors
// never depend on which reader took them.
std::optional<QVariant> commonXml(const QByteArray& data);

// XML checked with QXmlStreamReader, or binary checked by hand, then read by libplist.
std::optional<QVariant> general(const QByteArray& data, QString* error = nullptr);

} // namespace PropertyList::Readers
