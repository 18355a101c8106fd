#pragma once

#include "PropertyList.h"

#include <QByteArray>
#include <QVariant>

#include <plist/plist.h>

// A value in the binary form, written by libplist itself: the suite writes XML only, and reads both.
inline QByteArray binaryPropertyList(const QVariant& value)
{
    plist_t node = PropertyList::toPlist(value);
    if (!node)
        return {};
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    plist_free(node);
    return result;
}
