#pragma once

#include <QByteArray>

// The order in which an HFS catalog keeps the names of a folder, and with it which names the
// catalog takes for one: a file copied in under the second name replaces the first. Names are
// Mac OS Roman bytes, as the catalog holds them.
//
// The catalog weighs each byte and compares names weight by weight, a name that begins a longer
// one coming first. Case counts for nothing in ASCII letters and in the accented capitals of the
// first Mac character set (Ä ä, É é, Œ œ…), but does count in those added later (Á á, Ê ê, Ÿ ÿ…);
// accents and ligatures always count; a no-break space weighs as a space.
namespace HfsNameOrder {

// Below zero when a comes before b in a folder, zero when the catalog holds them as one name.
int compare(const QByteArray& a, const QByteArray& b);
bool same(const QByteArray& a, const QByteArray& b);
// Equal for exactly the names that are one in the catalog, and ordered as the catalog orders them.
QByteArray key(const QByteArray& name);

} // namespace HfsNameOrder
