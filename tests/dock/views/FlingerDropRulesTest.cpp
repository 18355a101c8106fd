/*
 * Checks the parsers and sorting rules behind a drop as plain functions, without windows or a
 * drag. The tables follow what a drop can bring: text is recognised by its form and parsed into a
 * link with a label and a note, contents are sorted into a kind, and a kind together with the
 * offered operations gives the operation and highlight. The functions are called separately here,
 * so a row pins down one step and not the outcome of a whole drop. PrintTo gives failed
 * comparisons of links a readable form.
 */
#include "KavelAddressParsers.h"
#include "KavelDropRules.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace KavelAddressParsers {
// Must stand in the namespace of the link types: the test library finds it through the argument's
// type and would otherwise print raw bytes.
void PrintTo(const EmailLink& link, std::ostream* out)
{
    *out << "{" << link.link.toStdString() << " | " << link.display.toStdString() << " | "
         << link.note.toStdString() << " | " << (link.group ? "group" : "single") << "}";
}
void PrintTo(const WebLink& link, std::ostream* out)
{
    *out << "{" << link.link.toStdString() << " | " << link.display.toStdString() << " | "
         << (link.email ? "e-mail" : "web") << "}";
}
} // namespace KavelAddressParsers

namespace {

using namespace KavelAddressParsers;
using KavelDropRules::DropKind;

// Records begin at a nickname line, and the address and note lines after it belong to it until the
// next one. Text before the first nickname is passed over.
TEST(FlingerAddressListTest, RecordsOfThePlainTextAddressList)
{
    struct Case
    {
        const char* what;
        QString text;
        // A record without a usable address gives no link at all, so the list is empty and not
        // filled with blank entries.
        QList<EmailLink> links;
    };
    const Case cases[] = {
        {"two records, one address in brackets after a name",
         "Nickname: ann\rAddress(es): ann@a.org\rNotes: met at work\rNickname: bob\rAddress(es): Bob Smith <bob@b.org>\r",
         {{"mailto:ann@a.org", "ann", "met at work", false}, {"mailto:bob@b.org", "bob", "", false}}},
        {"a named group closed by a semicolon",
         "Nickname: team\rAddress(es): Team: a@x.org, b@y.org;\r",
         {{"mailto:a@x.org,b@y.org", "team", "", true}}},
        {"a named group without the semicolon keeps its last character",
         "Nickname: team\rAddress(es): Team: a@x.org, b@y.org\r",
         {{"mailto:a@x.org,b@y.org", "team", "", true}}},
        {"a plain list", "Nickname: two\rAddress(es): a@x.org, b@y.org\r",
         {{"mailto:a@x.org,b@y.org", "two", "", true}}},
        {"brackets without an address", "Nickname: odd\rAddress(es): Someone <not an address>\r", {}},
        {"no address line", "Nickname: empty\rNotes: nothing\r", {}},
        {"line feeds as Linux programs send", "Nickname: ann\nAddress(es): ann@a.org\n\nNotes: n\n",
         {{"mailto:ann@a.org", "ann", "n", false}}},
        {"text before the first record", "junk\rNickname: c\rAddress(es): c@c.org",
         {{"mailto:c@c.org", "c", "", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares whole lists, so the links must also come in the order of the records.
        EXPECT_EQ(parseEudora(c.text), c.links);
    }
}

// Unlike the address list, a text with several cards gives a single link that holds the addresses
// of all of them.
TEST(FlingerAddressCardTest, CardsBecomeOneLink)
{
    struct Case
    {
        const char* what;
        QString text;
        // Empty when the text does not begin as a card, holds no address or is too long. The last
        // row has a good address, and only its 70,000 characters of note rule it out.
        std::optional<EmailLink> link;
    };
    // The name line has the family name first, so "Doe;Jane" is shown as "Jane Doe", and ";Jane"
    // as "Jane" with no blank in front. When no name is found the joined addresses serve as the
    // label.
    const Case cases[] = {
        {"family and given name, two addresses",
         "begin:vcard\nN:Doe;Jane\nEMAIL:jane@a.org\nEMAIL:j@b.org\nend:vcard",
         EmailLink{"mailto:jane@a.org,j@b.org", "Jane Doe", "", true}},
        {"no name: the addresses are the label", "BEGIN:VCARD\nEMAIL:x@y.org\nEND:VCARD",
         EmailLink{"mailto:x@y.org", "x@y.org", "", false}},
        {"given name only", "begin:vcard\nN:;Jane\nEMAIL:j@a.org", EmailLink{"mailto:j@a.org", "Jane", "", false}},
        {"an empty name after the address", "begin:vcard\nEMAIL:j@a.org\nN:;\n",
         EmailLink{"mailto:j@a.org", "j@a.org", "", false}},
        {"a name without parts", "begin:vcard\nN:Jane\nEMAIL:j@a.org", EmailLink{"mailto:j@a.org", "Jane", "", false}},
        {"the last name and description win",
         "begin:vcard\nN:A;B\nDESCRIPTION:first\nN:Doe;Jo\nDESCRIPTION:second\nEMAIL:Jo <jo@a.org>\n",
         EmailLink{"mailto:jo@a.org", "Jo Doe", "second", false}},
        {"every card joins the one item",
         "begin:vcard\nEMAIL:a@a.org\nend:vcard\nbegin:vcard\nEMAIL:b@b.org\nend:vcard\n",
         EmailLink{"mailto:a@a.org,b@b.org", "a@a.org,b@b.org", "", true}},
        {"a card of a Linux address book",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\nEMAIL;TYPE=INTERNET:jane@a.org\r\n"
         "NOTE:friend\r\nEND:VCARD\r\n",
         EmailLink{"mailto:jane@a.org", "Jane Doe", "friend", false}},
        {"no address", "begin:vcard\nN:Doe;Jane\nend:vcard", std::nullopt},
        {"not a card", "N:Doe;Jane\nEMAIL:j@a.org", std::nullopt},
        {"too long to be a card", "begin:vcard\nEMAIL:j@a.org\nNOTE:" + QString(70000, 'x'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseAddressBook(c.text), c.link);
    }
}

// One address keeps its name as the label, while several are labelled by the joined addresses
// because no one name fits them all.
TEST(FlingerAddressLinesTest, NameAndAddressLines)
{
    struct Case
    {
        const char* what;
        QString text;
        std::optional<EmailLink> link;
    };
    // In the quoted row the comma belongs to the name and does not split it. The line after it is
    // left out, so the link holds Jane alone and is no group.
    const Case cases[] = {
        {"one name and address", "Jane Doe <jane@a.org>", EmailLink{"mailto:jane@a.org", "Jane Doe", "", false}},
        {"several lines join into a group", "Jane Doe <jane@a.org>\rJohn <john@b.org>\n",
         EmailLink{"mailto:jane@a.org,john@b.org", "jane@a.org,john@b.org", "", true}},
        {"a quoted name ends the list", "\"Doe, Jane\" <jane@a.org>\rJohn <john@b.org>",
         EmailLink{"mailto:jane@a.org", "Doe, Jane", "", false}},
        {"a bare address", "jane@a.org", EmailLink{"mailto:jane@a.org", "jane@a.org", "", false}},
        {"brackets without an address", "Jane <jane@nowhere>", std::nullopt},
        {"an at sign that is no address", "x@y", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseOutlookExpress(c.text), c.link);
    }
}

TEST(FlingerLinkTextTest, WebLinksMailLinksAndTheirForms)
{
    struct Case
    {
        QString text;
        std::optional<WebLink> link;
    };
    const QString longLink = "https://example.org/" + QString(600, 'p');
    const Case cases[] = {
        {"http://www.example.org/index.html\nThe Title",
         WebLink{"http://www.example.org/index.html", "www.example.org/index.html", false}},
        {"  HTTPS://A.org/x\r\n", WebLink{"HTTPS://A.org/x", "A.org/x", false}},
        {"ftp://f.org/pub", WebLink{"ftp://f.org/pub", "f.org/pub", false}},
        {"news://n.org/g", WebLink{"news://n.org/g", "n.org/g", false}},
        {"file://localhost/Users/x/a.txt", WebLink{"file:///Users/x/a.txt", "Users/x/a.txt", false}},
        {"file:///home/u/a.txt", WebLink{"file:///home/u/a.txt", "/home/u/a.txt", false}},
        {"example.org", WebLink{"http://example.org", "example.org", false}},
        {"@handle", WebLink{"http://@handle", "@handle", false}},
        {"mailto:jane@a.org", WebLink{"mailto:jane@a.org", "jane@a.org", true}},
        {longLink, WebLink{longLink, longLink.mid(8), false}},
        {"", std::nullopt},
        {" \n ", std::nullopt},
    };
    for (const Case& c : cases) {
        // The long link would flood the output of a failed row, so its first 60 characters have to
        // do.
        SCOPED_TRACE(c.text.left(60).toStdString());
        EXPECT_EQ(parseWebLink(c.text), c.link);
    }

    // Reading stops at the carriage return, so the name after it becomes neither part of the
    // address nor the label.
    EXPECT_EQ(parseMailto("mailto:jane@a.org\rJane"), (EmailLink{"mailto:jane@a.org", "jane@a.org", "", false}));
    // The scheme alone is not enough: without an address behind it there is no link.
    EXPECT_EQ(parseMailto("mailto:nobody"), std::nullopt);

    struct Form
    {
        QString text;
        EmailForm form;
    };
    // Capitals and leading blanks do not matter for the opening words. An at sign counts only as
    // part of an address, so "@only" has no e-mail form.
    const Form forms[] = {
        {"MAILTO:a@b.org", EmailForm::Mailto},        {"  BEGIN:VCARD\n", EmailForm::AddressBook},
        {"Nickname: ann\r", EmailForm::Eudora},       {"Jane <j@a.org>", EmailForm::OutlookExpress},
        {"@only", EmailForm::None},                   {"example.org", EmailForm::None},
    };
    for (const Form& f : forms)
        EXPECT_EQ(emailForm(f.text), f.form) << f.text.toStdString();

    struct Address
    {
        const char* text;
        bool email;
    };
    // There has to be something before the at sign and a dot after it: "a.b@c" fails because its
    // only dot comes before the sign.
    const Address addresses[] = {{"a@b.c", true}, {"@b.c", false}, {"a@bc", false}, {"a.b@c", false}, {"", false}};
    for (const Address& a : addresses)
        EXPECT_EQ(isAnEmail(a.text), a.email) << a.text;
}

// Sorting looks only at names and text and reads no file, so the paths in these rows need not
// exist.
TEST(FlingerDropKindTest, DropsAreSortedByWhatTheyCarry)
{
    using KavelDropRules::classifyFiles;
    using KavelDropRules::classifyString;
    struct FileCase
    {
        QStringList names;
        // Text that came along with the files, or nothing when the drop brought files only.
        std::optional<QString> string;
        DropKind kind;
    };
    // Text that is a link or a card decides over the file names: a.txt with its own URL as text is
    // a web link, but with just "a.txt" as text it stays a file. A card is known by its ending in
    // either case, though ".vcf" alone is not one.
    const FileCase files[] = {
        {{"/home/u/a.txt", "/home/u/b"}, std::nullopt, DropKind::Files},
        {{"/home/u/Jane.vcf"}, std::nullopt, DropKind::Email},
        {{"/home/u/JANE.VCF"}, std::nullopt, DropKind::Email},
        {{".vcf"}, std::nullopt, DropKind::Files},
        {{"/home/u/a.txt"}, QString("file:///home/u/a.txt"), DropKind::WebLink},
        {{"/home/u/a.txt"}, QString("BEGIN:VCARD\n"), DropKind::Email},
        {{"/home/u/a.txt"}, QString("a.txt"), DropKind::Files},
    };
    for (const FileCase& c : files)
        EXPECT_EQ(classifyFiles(c.names, c.string), c.kind) << c.names.join(",").toStdString();

    struct StringCase
    {
        QString string;
        DropKind kind;
    };
    // This is a first sorting and not yet the kind of item made. "example.org" is sorted as e-mail
    // here although it has no e-mail form. Text that begins with an at sign, and empty text, go to
    // the web links.
    const StringCase strings[] = {
        {"http://a.org", DropKind::WebLink}, {"FILE:///x", DropKind::WebLink},  {"news://n", DropKind::WebLink},
        {"ftp://f", DropKind::WebLink},      {"Https://h", DropKind::WebLink},  {"mailto:a@b.c", DropKind::Email},
        {"begin:vcard", DropKind::Email},    {"Nickname: Ann", DropKind::Email}, {"example.org", DropKind::Email},
        {"@foo", DropKind::WebLink},         {"", DropKind::WebLink},
    };
    for (const StringCase& c : strings)
        EXPECT_EQ(classifyString(c.string), c.kind) << c.string.toStdString();
}

// The keys reach the choice only through the mask: Ctrl leaves copy alone in it, Shift leaves
// generic alone, and without keys everything is offered.
TEST(FlingerDropKindTest, TheOperationADragOverTheMatrixGets)
{
    using namespace KavelDropRules;
    constexpr int copy = DragPasteboard::OperationCopy;
    constexpr int link = DragPasteboard::OperationLink;
    constexpr int generic = DragPasteboard::OperationGeneric;
    constexpr int none = DragPasteboard::OperationNone;
    // All four bits together, so a row with this mask shows what is preferred when there is a
    // choice: link for files, generic for items.
    constexpr int all = copy | link | generic | DragPasteboard::OperationPrivate;
    struct Case
    {
        const char* what;
        DropKind kind;
        int mask;
        // Tells file items from link items. With Ctrl or Shift it decides whether an own item may
        // light up the button under the pointer.
        bool canDropItem;
        OperationChoice choice;
    };
    // The choice lists the operation, the highlight, whether the flags are set, and then the
    // option and command flags. Copy sets option and a forced generic sets command, but only where
    // the flags are set. A dock tab gets link even when nothing is offered, and a web link gets
    // generic although only copy is.
    const Case cases[] = {
        {"dock item, no keys", DropKind::DockItem, all, true, {generic, Highlight::Clear, true, false, false}},
        {"dock item, Ctrl", DropKind::DockItem, copy, true, {copy, Highlight::Clear, true, true, false}},
        {"dock file item, Shift", DropKind::DockItem, generic, true, {generic, Highlight::UnderPointer, true, false, true}},
        {"dock link item, Shift", DropKind::DockItem, generic, false, {generic, Highlight::Unchanged, false, false, false}},
        {"dock tab, nothing offered", DropKind::DockTab, none, false, {link, Highlight::Unchanged, false, false, false}},
        {"files, no keys", DropKind::Files, all, false, {link, Highlight::Clear, true, false, false}},
        {"files, Ctrl", DropKind::Files, copy, false, {copy, Highlight::UnderPointer, true, true, false}},
        {"files, Shift", DropKind::Files, generic, false, {generic, Highlight::UnderPointer, true, false, true}},
        {"own item, no keys", DropKind::LocalItem, all, true, {generic, Highlight::Clear, true, false, false}},
        {"own file item, Ctrl", DropKind::LocalItem, copy, true, {copy, Highlight::UnderPointer, true, true, false}},
        {"own link item, Ctrl", DropKind::LocalItem, copy, false, {copy, Highlight::Unchanged, false, false, false}},
        {"own link item, Shift", DropKind::LocalItem, generic, false, {generic, Highlight::Unchanged, false, false, false}},
        {"own file item, Shift", DropKind::LocalItem, generic, true, {generic, Highlight::UnderPointer, true, false, true}},
        {"web link", DropKind::WebLink, copy, false, {generic, Highlight::Unchanged, false, false, false}},
        {"e-mail", DropKind::Email, all, false, {generic, Highlight::Unchanged, false, false, false}},
        {"nothing we take", DropKind::None, all, false, {none, Highlight::Unchanged, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OperationChoice got = chooseOperation(c.kind, c.mask, c.canDropItem);
        // Fields are compared one by one so that a failure names the one that differs. The
        // highlight is turned into a number so that it can be printed.
        EXPECT_EQ(got.operation, c.choice.operation);
        EXPECT_EQ(int(got.highlight), int(c.choice.highlight));
        EXPECT_EQ(got.setsFlags, c.choice.setsFlags);
        EXPECT_EQ(got.option, c.choice.option);
        EXPECT_EQ(got.command, c.choice.command);
    }
}

} // namespace
