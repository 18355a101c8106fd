#pragma once

#include "ResourceFork.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// The resources that make a disk image show a licence agreement before it is attached: the
// language table ('LPic' 5000), one prompt string list per language ('STR#' 5001–5016), and per
// agreement a style record ('styl') and its text ('TEXT') under the language's number. Strings
// are stored in each language's own encoding.
namespace LicenceResources {

constexpr int kLanguageCount = 16;
constexpr int kFirstId = 5000;
constexpr qsizetype kMaxTextBytes = 1024 * 1024;

struct Language
{
    int slot;                 // 1…16; the resource number is 5000 + slot
    const char* name;         // resource name and the key an agreement's language matches
    const char* encoding;     // iconv name, or "MACROMAN" for the suite's own Mac OS Roman table
};

// In slot order.
const QList<Language>& languages();
const Language* languageForSlot(int slot);
// The slot for an agreement's language title: the first of the keys (in the order the images
// look them up) whose translated form equals the title; every other title takes Norwegian's slot.
int slotForTitle(const QString& title, QString (*translate)(const QString&));

QByteArray languageTable();   // 'LPic', 106 bytes
QByteArray styleRecord();     // 'styl', 22 bytes
// The prompt strings of a slot as the 'STR#' bytes.
QByteArray stringList(int slot);

// Strict conversions: a character the encoding lacks is an error, never a replacement.
std::optional<QByteArray> encode(const QString& text, const char* encoding, QString* error = nullptr);
std::optional<QString> decode(const QByteArray& bytes, const char* encoding, QString* error = nullptr);

struct Agreement
{
    QString language;         // the title chosen in the editor
    QString text;
};
// Every resource for the given agreements; empty with the reason (naming the language) when a text
// is too long or cannot be written in its language's encoding.
std::optional<ResourceFork> resourcesFor(const QList<Agreement>& agreements, QString (*translate)(const QString&),
                                         QString* error = nullptr);

// What an image's resources ask the user, in the language that suits the locale best (the table's
// default, English, when the locale's language has no agreement).
struct Prompt
{
    QString title;
    QString text;
    QString instructions;
    QString agree;
    QString disagree;
};
bool hasAgreement(const ResourceFork& fork);
std::optional<Prompt> promptFor(const ResourceFork& fork, const QLocale& locale, QString* error = nullptr);

} // namespace LicenceResources
