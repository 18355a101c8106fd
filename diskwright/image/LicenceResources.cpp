/*
 * Turns licence agreements into the resources a disk image carries, and turns such resources back
 * into the prompt a user sees. A slot from 1 to 16 ties both directions together: it picks the
 * entry in languages() and in the built-in strings, and added to 5000 it gives the resource
 * number. Writing runs through resourcesFor, which maps an agreement's title to a slot and encodes
 * its text. Reading runs through promptFor, which picks a slot from the locale, falls back when
 * that slot has no text, and decodes with the slot's encoding. The codec is chosen by the
 * encoding's name.
 */
#include "LicenceResources.h"

#include "MacCjkCodec.h"
#include "MacRoman.h"

#include <QtEndian>

#include <array>
#include <cerrno>
#include <iconv.h>

namespace LicenceResources {

namespace {

// Apple's table, the one HFS names use: glibc's "MACINTOSH" has other characters at 0xC6 and 0xF0.
constexpr const char* kRoman = "MACROMAN";

bool isRoman(const char* encoding)
{
    return qstrcmp(encoding, kRoman) == 0;
}

// The nine prompt strings of each language: its name, Agree, Disagree, Print, Save, the
// instructions, the agreement's title, and the messages when saving and printing fail.
using Strings = std::array<const char*, 9>;

// Position carries the meaning here: stringList writes the nine in this order, and promptFor reads
// Agree at index 1, Disagree at 2, the instructions at 5 and the title at 6.
const Strings kGerman = {
    "Deutsch", "Akzeptieren", "Ablehnen", "Drucken", "Sichern...",
    "Klicken Sie in “Akzeptieren”, wenn Sie mit den Bestimmungen des Software-Lizenzvertrags einverstanden sind. Falls nicht, bitte “Ablehnen” anklicken. Sie können die Software nur installieren, wenn Sie “Akzeptieren” angeklickt haben.",
    "Software-Lizenzvertrag",
    "Dieser Text kann nicht gesichert werden. Diese Festplatte ist möglicherweise voll oder geschützt oder der Ordner ist geschützt.",
    "Es kann nicht gedruckt werden. Bitte stellen Sie sicher, daß ein Drucker ausgewählt ist."};
const Strings kEnglish = {
    "English", "Agree", "Disagree", "Print", "Save...",
    R"x(IMPORTANT - Read this License Agreement carefully before clicking on the "Agree" button.  By clicking on the "Agree" button, you agree to be bound by the terms of the License Agreement.)x",
    "Software License Agreement",
    "This text cannot be saved. This disk may be full or locked, or the file may be locked.",
    "Unable to print. Make sure you’ve selected a printer."};
const Strings kSpanish = {
    "Español", "Aceptar", "No aceptar", "Imprimir", "Guardar...",
    R"x(Si está de acuerdo con los términos de esta licencia, pulse "Aceptar" para instalar el software. En el supuesto de que no esté de acuerdo con los términos de esta licencia, pulse "No aceptar.")x",
    "Licencia de Software",
    "Este texto no se puede guardar. El disco puede estar lleno o bloqueado, o el archivo puede estar bloqueado.",
    "No se puede imprimir. Compruebe que ha seleccionado una impresora."};
// Shared by slots 4 and 14, so an edit here changes both the French and the French Canadian
// prompt.
constexpr const char* kFrenchInstructions =
    R"x(Si vous acceptez les termes de la présente licence, cliquez sur "Accepter" afin d'installer le logiciel. Si vous n'êtes pas d'accord avec les termes de la licence, cliquez sur "Refuser".)x";
constexpr const char* kFrenchSaveFailed =
    "Ce texte ne peut être sauvegardé. Le disque est peut-être saturé ou verrouillé, ou bien le fichier est peut-être verrouillé.";
constexpr const char* kFrenchPrintFailed = "Impression impossible. Assurez-vous d’avoir sélectionné une imprimante.";
const Strings kFrench = {"Français", "Accepter", "Refuser", "Imprimer", "Enregistrer...", kFrenchInstructions,
                         "Contrat de licence de logiciel", kFrenchSaveFailed, kFrenchPrintFailed};
const Strings kItalian = {
    "Italiano", "Accetto", "Rifiuto", "Stampa", "Registra...",
    R"x(Se accetti le condizioni di questa licenza, fai clic su "Accetto" per installare il software. Altrimenti fai clic su "Rifiuto".)x",
    "Licenza Software",
    "Non posso registrare il testo. Il disco potrebbe essere pieno o protetto oppure il documento potrebbe essere protetto.",
    "Non posso stampare. Assicurati di aver selezionato una stampante."};
const Strings kJapanese = {
    "Japanese", "同意します", "同意しません", "印刷する", "保存...",
    "本ソフトウエア使用許諾契約の条件に同意される場合には、ソフトウエアをインストールするために「同意します」を押してください。\u3000同意されない場合には、「同意しません」を押してください。",
    "ソフトウェア使用許諾契約",
    "このテキストは、保存できません。このディスクに空きが無いかロックされている可能性があります。または、このファイルがロックされている可能性があります。",
    "印刷できません。プリンタが正しく選択されていることを確認してください。"};
const Strings kDutch = {
    "Nederlands", "Ja", "Nee", "Print", "Bewaar...",
    "Indien u akkoord gaat met de voorwaarden van deze licentie, kunt u op 'Ja' klikken om de programmatuur te installeren. Indien u niet akkoord gaat, klikt u op 'Nee'.",
    "Softwarelicentie",
    "De tekst kan niet worden bewaard. Het kan zijn dat uw schijf vol of beveiligd is of dat het bestand beveiligd is.",
    "Afdrukken niet mogelijk. Zorg dat er een printer is geselecteerd."};
const Strings kSwedish = {
    "Svensk", "Godkänns", "Avböjs", "Skriv ut", "Spara...",
    R"x(Om Du godkänner licensvillkoren klicka på "Godkänns" för att installera programprodukten. Om Du inte godkänner licensvillkoren, klicka på "Avböjs".)x",
    "Licensavtal för Programprodukt",
    "Den här texten kan inte sparas eftersom antingen skivan är full eller skivan och/eller dokumentet är låst.",
    "Kan inte skriva ut. Kontrollera att du har valt en skrivare. "};
// The \r in the save message is a classic Mac OS line break within one string; it does not
// separate two strings.
const Strings kBrazilian = {
    "Português, Brasil", "Concordar", "Discordar", "Imprimir", "Salvar...",
    R"x(Se está de acordo com os termos desta licença, pressione "Concordar" para instalar o software. Se não está de acordo, pressione "Discordar".)x",
    "Licença de Uso de Software",
    "Este texto não pode ser salvo. O disco pode estar cheio ou\rbloqueado, ou o arquivo pode estar bloqueado.",
    "Não é possível imprimir. Comprove que você selecionou uma impressora."};
const Strings kSimplifiedChinese = {
    "Simplified Chinese", "同意", "不同意", "打印", "存储\u22ef",
    "如果您同意本许可协议的条款，请按“同意”来安装此软件。如果您不同意，请按“不同意”。",
    "软件许可协议",
    "不能存储这个文件。磁盘可能被锁定或已满，也许是文件被锁定了。",
    "无法打印。请确定您已选择了一台打印机。"};
const Strings kTraditionalChinese = {
    "Traditional Chinese", "同意", "不同意", "列印", "儲存\u22ef",
    "如果您同意本許可證裡的條款，請按“同意”以安裝軟體。如果不同意，請按“不同意”。",
    "軟體許可協議",
    "本文字無法儲存。這個磁碟可能已滿或是鎖定，或檔案已經鎖定。",
    "無法列印。請確定您已經選擇了印表機。"};
const Strings kDanish = {
    "Dansk", "Enig", "Uenig", "Udskriv", "Arkiver...",
    "Hvis du accepterer betingelserne i licensaftalen, skal du klikke på “Enig” for at installere softwaren. Klik på “Uenig” for at annullere installeringen.",
    "Licensaftale for software",
    "Teksten kan ikke arkiveres. Disken er evt. fuld eller låst, eller også er arkivet låst.",
    "Kan ikke udskrive. Sørg for, at der er valgt en printer."};
const Strings kFinnish = {
    "Suomi", "Hyväksyn", "En hyväksy", "Tulosta", "Tallenna…",
    "Hyväksy lisenssisopimuksen ehdot osoittamalla ’Hyväksy’. Jos et hyväksy sopimuksen ehtoja, osoita ’En hyväksy’.",
    "Lisenssisopimus",
    "Tekstiä ei voida tallentaa. Levy voi olla täynnä tai lukittu.",
    "Tekstiä ei voida tulostaa. Varmista, että kirjoitin on valittu."};
// Differs from kFrench only in the language's name.
const Strings kFrenchCanadian = {"Français canadien", "Accepter", "Refuser", "Imprimer", "Enregistrer...",
                                 kFrenchInstructions, "Contrat de licence de logiciel", kFrenchSaveFailed, kFrenchPrintFailed};
const Strings kKorean = {
    "Korean", "동의", "동의 안함", "프린트", "저장...",
    R"x(사용 계약서의 내용에 동의하면, "동의" 단추를 눌러 소프트웨어를 설치하십시오. 동의하지 않는다면, "동의 안함" 단추를 누르십시오.)x",
    "사용 계약 동의서",
    "이 텍스트를 저장할 수 없습니다. 이 디스크는 꽉 찼거나 잠겨 있습니다. 또는 파일이 잠겨 있을 수도 있습니다.",
    "프린트할 수 없습니다. 프린터를 선택했는지 확인하십시오."};
const Strings kNorwegian = {
    "Norsk", "Enig", "Ikke enig", "Skriv ut", "Arkiver...",
    R"x(Hvis De er enig i bestemmelsene i denne lisensavtalen, klikker De på "Enig"-knappen for å installere programvaren. Hvis De ikke er enig, klikker De på "Ikke enig".)x",
    "Programvarelisensavtale",
    "Denne teksten kan ikke arkiveres. Disken kan være full eller låst, eller filen kan være låst. ",
    "Kan ikke skrive ut. Forsikre deg om at du har valgt en skriver. "};

// Indexed by slot - 1, so the order has to match languages(). Leaving an entry out still compiles
// but puts a null pointer at the end, which stringList would dereference.
const std::array<const Strings*, kLanguageCount> kStrings = {
    &kGerman, &kEnglish, &kSpanish, &kFrench, &kItalian, &kJapanese, &kDutch, &kSwedish, &kBrazilian,
    &kSimplifiedChinese, &kTraditionalChinese, &kDanish, &kFinnish, &kFrenchCanadian, &kKorean, &kNorwegian};

// Region code, resource offset, two-byte flag.
constexpr std::array<std::array<uint16_t, 3>, 17> kRegions = {{
    {3, 1, 0}, {0, 2, 0}, {8, 3, 0}, {1, 4, 0}, {4, 5, 0}, {14, 6, 1}, {5, 7, 0}, {7, 8, 0}, {71, 9, 0},
    {52, 10, 1}, {53, 11, 1}, {32, 12, 0}, {17, 13, 0}, {91, 4, 0}, {51, 15, 1}, {12, 16, 0}, {11, 14, 0},
}};
// Counted from kFirstId like the offsets above, so 2 means resource 5002, English. languageTable
// writes it as the table's default, and promptFor tries the same slot when the locale's own has no
// text.
constexpr uint16_t kDefaultOffset = 2;

// The keys an agreement's language title is matched against, in this order; Norwegian is the rest.
constexpr std::array<int, 15> kLookupOrder = {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Resource data is big-endian whatever the host's byte order, so the 16-bit fields written here
// all pass through this.
void put16(QByteArray& out, uint16_t v)
{
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}

// Callers may pass no error string; the message is then dropped.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// Converts the whole input in one iconv call, so a single character that cannot be converted fails
// all of it and no partial text is returned.
std::optional<QByteArray> convert(const QByteArray& input, const char* to, const char* from, QString* error)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
        fail(error, QStringLiteral("no conversion from %1 to %2").arg(QLatin1String(from), QLatin1String(to)));
        return std::nullopt;
    }
    // The buffer is never grown, so it has to be ample from the start: four bytes for each input
    // byte, plus 16 for any closing sequence and for empty input.
    QByteArray out(input.size() * 4 + 16, '\0');
    // iconv's signature wants a non-const pointer, but it only moves the pointer along and leaves
    // the input bytes alone.
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Saved at once, because the flush and iconv_close below may overwrite errno before the
    // message is chosen.
    const int why = errno;
    // A call without input makes iconv write whatever a stateful encoding needs to return to its
    // initial state. It is skipped after a failure, since the output is thrown away then.
    size_t flushed = result == size_t(-1) ? size_t(-1) : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == size_t(-1) || flushed == size_t(-1)) {
        fail(error, why == EILSEQ ? QStringLiteral("a character has no form in %1").arg(QLatin1String(to))
                                  : QStringLiteral("the text could not be converted to %1").arg(QLatin1String(to)));
        return std::nullopt;
    }
    // outLeft is the unused tail. For 10 input bytes the buffer has 56, and if 46 are left over
    // the result is cut to 10.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace

// Built on the first call and never changed afterwards, so the pointers languageForSlot hands out
// stay valid while the program runs.
const QList<Language>& languages()
{
    static const QList<Language> list = {
        {1, "German", kRoman},        {2, "English", kRoman},          {3, "Spanish", kRoman},
        {4, "French", kRoman},        {5, "Italian", kRoman},          {6, "Japanese", "SHIFT_JIS"},
        {7, "Dutch", kRoman},         {8, "Swedish", kRoman},          {9, "Brazilian Portuguese", kRoman},
        {10, "Simplified Chinese", "EUC-CN"}, {11, "Traditional Chinese", "BIG5"}, {12, "Danish", kRoman},
        {13, "Finnish", kRoman},      {14, "French Canadian", kRoman}, {15, "Korean", "EUC-KR"},
        {16, "Norwegian", kRoman},
    };
    return list;
}

// Null for a slot outside 1 to 16. promptFor depends on that, because its slot can come from a
// resource number in the image; resourcesFor needs no check, because slotForTitle returns only
// valid slots.
const Language* languageForSlot(int slot)
{
    if (slot < 1 || slot > kLanguageCount)
        return nullptr;
    return &languages()[slot - 1];
}

// The comparison is exact, so the title must have been produced by the same translate function
// that is passed here. With a null function the English names themselves are the titles.
int slotForTitle(const QString& title, QString (*translate)(const QString&))
{
    // The order decides when two keys translate to the same title: slot 2 is tried first, so
    // English would win over German.
    for (int slot : kLookupOrder) {
        const QString key = QString::fromLatin1(languageForSlot(slot)->name);
        if ((translate ? translate(key) : key) == title)
            return slot;
    }
    // Slot 16 is absent from kLookupOrder because it needs no comparison; it is what remains when
    // nothing matched.
    return 16;
}

// Two leading words, the default and the row count, then 17 rows of three words: (2 + 51) * 2 =
// 106 bytes. The row {14, 6, 1}, for example, sends region 14 to resource 5006 and marks its text
// as two-byte. The flag is 1 exactly for the offsets of the Japanese, Chinese and Korean slots.
QByteArray languageTable()
{
    QByteArray bytes;
    put16(bytes, kDefaultOffset);
    put16(bytes, uint16_t(kRegions.size()));
    for (const auto& region : kRegions)
        for (uint16_t value : region)
            put16(bytes, value);
    return bytes;
}

// One run that starts at character 0, so the same record suits a text of any length or language.
// The fields add up to 2 + 4 + 2 + 2 + 2 + 1 + 1 + 2 + 6 = 22 bytes; adding a second run would
// also mean raising the leading count.
QByteArray styleRecord()
{
    QByteArray bytes;
    put16(bytes, 1);   // runs
    put16(bytes, 0);   // run start, 32 bits
    put16(bytes, 0);
    put16(bytes, 14);  // line height
    put16(bytes, 11);  // ascent
    put16(bytes, 20);  // font family: Times
    bytes.append('\0');// plain
    bytes.append('\0');
    put16(bytes, 14);  // size
    put16(bytes, 0);   // black
    put16(bytes, 0);
    put16(bytes, 0);
    return bytes;
}

// Writes a count and then each string as a length byte followed by its encoded bytes, so "Agree"
// becomes 5 and five letters. An unknown slot gives empty bytes without even a count.
QByteArray stringList(int slot)
{
    const Language* language = languageForSlot(slot);
    if (!language)
        return {};
    QByteArray bytes;
    // Must equal the size of Strings, as a reader relies on this count to know how many strings
    // follow.
    put16(bytes, 9);
    for (const char* text : *kStrings[size_t(slot - 1)]) {
        // The built-in strings all have a form in their encoding (a test holds every list to its size).
        QByteArray encoded = encode(QString::fromUtf8(text), language->encoding).value_or(QByteArray()).left(255);
        // The cut to 255 above keeps the size within this one byte. A string that failed to encode
        // is written with length 0, which keeps the later ones at their positions.
        bytes.append(char(encoded.size()));
        bytes.append(encoded);
    }
    return bytes;
}

// Tries the Mac Roman table, then the East Asian codec, and only then plain iconv. The encodings
// in languages() are all settled by the first two; the last serves any other iconv name a caller
// passes.
std::optional<QByteArray> encode(const QString& text, const char* encoding, QString* error)
{
    if (isRoman(encoding)) {
        QString missing;
        std::optional<QByteArray> bytes = MacRoman::encode(text, &missing);
        if (!bytes)
            fail(error, QStringLiteral("\u201c%1\u201d has no form in Mac OS Roman").arg(missing));
        return bytes;
    }
    if (MacCjkCodec::covers(encoding)) {
        QString missing;
        std::optional<QByteArray> bytes = MacCjkCodec::encode(text, encoding, &missing);
        if (!bytes)
            fail(error, QStringLiteral("\u201c%1\u201d has no form in %2").arg(missing, QLatin1String(encoding)));
        return bytes;
    }
    return convert(text.toUtf8(), encoding, "UTF-8", error);
}

// Picks its codec in the same order as encode, which is what lets text written by one be read by
// the other; a change to the order belongs in both.
std::optional<QString> decode(const QByteArray& bytes, const char* encoding, QString* error)
{
    if (isRoman(encoding))
        return MacRoman::decode(bytes);
    if (MacCjkCodec::covers(encoding)) {
        std::optional<QString> text = MacCjkCodec::decode(bytes, encoding);
        if (!text)
            fail(error, QStringLiteral("the text is not valid %1").arg(QLatin1String(encoding)));
        return text;
    }
    // iconv delivers UTF-8 here, which Qt then turns into its own UTF-16 strings.
    const std::optional<QByteArray> utf8 = convert(bytes, "UTF-8", encoding, error);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

// The table and all sixteen string lists are added whatever the agreements are, while styles and
// texts are added per agreement. An empty list of agreements therefore still gives a fork, but one
// for which hasAgreement is false.
std::optional<ResourceFork> resourcesFor(const QList<Agreement>& agreements, QString (*translate)(const QString&),
                                         QString* error)
{
    ResourceFork fork;
    fork.add({QByteArrayLiteral("LPic"), int16_t(kFirstId), QByteArray(""), 0, languageTable()});
    for (const Language& language : languages())
        fork.add({QByteArrayLiteral("STR#"), int16_t(kFirstId + language.slot), QByteArray(language.name), 0,
                  stringList(language.slot)});
    for (const Agreement& agreement : agreements) {
        const Language* language = languageForSlot(slotForTitle(agreement.language, translate));
        QString why;
        // The first text that cannot be encoded ends the whole call, so a caller never receives a
        // fork with some of its agreements left out.
        const std::optional<QByteArray> text = encode(agreement.text, language->encoding, &why);
        if (!text) {
            fail(error, QStringLiteral("The %1 agreement cannot be written in that language's encoding: %2")
                            .arg(agreement.language, why));
            return std::nullopt;
        }
        // Measured after encoding, so the limit counts stored bytes and not characters. Exactly
        // 1,048,576 bytes still passes.
        if (text->size() > kMaxTextBytes) {
            fail(error, QStringLiteral("The %1 agreement is longer than 1 MB.").arg(agreement.language));
            return std::nullopt;
        }
        // The style and the text share one number, which is also that of the language's string
        // list: 5006 for all three in Japanese.
        const int16_t id = int16_t(kFirstId + language->slot);
        fork.add({QByteArrayLiteral("styl"), id, QByteArray(language->name), 0, styleRecord()});
        fork.add({QByteArrayLiteral("TEXT"), id, QByteArray(language->name), 0, *text});
    }
    return fork;
}

// Both parts are needed: the table alone shows only that a fork was prepared, not that it holds a
// text. promptFor also relies on this check to know that at least one TEXT exists.
bool hasAgreement(const ResourceFork& fork)
{
    return fork.find(QByteArrayLiteral("LPic"), int16_t(kFirstId)) && !fork.ofType(QByteArrayLiteral("TEXT")).isEmpty();
}

namespace {

// Returns 0, which is no valid slot, for a language without an entry; promptFor takes that as a
// sign to fall back.
int slotForLocale(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::German: return 1;
    case QLocale::English: return 2;
    case QLocale::Spanish: return 3;
    // French is split by territory: Canada gets slot 14, every other territory slot 4.
    case QLocale::French: return locale.territory() == QLocale::Canada ? 14 : 4;
    case QLocale::Italian: return 5;
    case QLocale::Japanese: return 6;
    case QLocale::Dutch: return 7;
    case QLocale::Swedish: return 8;
    case QLocale::Portuguese: return 9;
    // Traditional script, Taiwan or Hong Kong selects slot 11, and any other Chinese locale slot
    // 10.
    case QLocale::Chinese:
        return locale.script() == QLocale::TraditionalChineseScript || locale.territory() == QLocale::Taiwan
                       || locale.territory() == QLocale::HongKong
                   ? 11
                   : 10;
    case QLocale::Danish: return 12;
    case QLocale::Finnish: return 13;
    case QLocale::Korean: return 15;
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk: return 16;
    default: return 0;
    }
}

// The nine strings of a 'STR#' resource, decoded.
QStringList stringsOf(const Resource* list, const char* encoding)
{
    QStringList strings;
    // A missing or too short resource gives an empty list, so promptFor uses its default labels
    // instead of failing.
    if (!list || list->data.size() < 2)
        return strings;
    const char* b = list->data.constData();
    const qsizetype size = list->data.size();
    const int count = qFromBigEndian<uint16_t>(b);
    qsizetype at = 2;
    // The count comes from the image, so the loop also ends where the data ends and returns the
    // strings found so far.
    for (int i = 0; i < count && at < size; ++i) {
        // Without the cast a length of 200 would read as -56 where char is signed.
        const int length = uint8_t(b[at]);
        // size - at - 1 is what remains after the length byte. With 10 bytes and the length at
        // index 7, two remain, so a length of 3 stops the loop before it reads past the end.
        if (length > size - at - 1)
            break;
        // A string that cannot be decoded becomes an empty entry and is not skipped, because
        // promptFor finds the others by index.
        strings.append(decode(QByteArray(b + at + 1, length), encoding).value_or(QString()));
        at += 1 + length;
    }
    return strings;
}

} // namespace

// Only a missing agreement, a number without a known language or an undecodable text makes this
// fail; missing prompt strings do not.
std::optional<Prompt> promptFor(const ResourceFork& fork, const QLocale& locale, QString* error)
{
    if (!hasAgreement(fork)) {
        fail(error, QStringLiteral("the image carries no licence agreement"));
        return std::nullopt;
    }
    const QByteArray text = QByteArrayLiteral("TEXT");
    int slot = slotForLocale(locale);
    // Tries the locale's slot, then English, then whichever text the fork lists first. If the only
    // text is 5004 and the locale is Japanese, slots 6 and 2 are both absent and 5004 - 5000 gives
    // slot 4, French.
    if (slot == 0 || !fork.find(text, int16_t(kFirstId + slot))) {
        slot = kDefaultOffset;
        if (!fork.find(text, int16_t(kFirstId + slot)))
            slot = fork.ofType(text).first().id - kFirstId;
    }
    const Language* language = languageForSlot(slot);
    // Reached when the first text has a number outside 5001 to 5016: 6000, say, would give slot
    // 1000, whose encoding is unknown.
    if (!language) {
        fail(error, QStringLiteral("the licence agreement has no known language"));
        return std::nullopt;
    }
    // The result of find is used unchecked because each way to this point has settled on a slot
    // whose text is in the fork.
    const std::optional<QString> body = decode(fork.find(text, int16_t(kFirstId + slot))->data, language->encoding, error);
    if (!body)
        return std::nullopt;
    Prompt prompt;
    prompt.text = *body;
    const QStringList strings = stringsOf(fork.find(QByteArrayLiteral("STR#"), int16_t(kFirstId + slot)), language->encoding);
    // The defaults apply when the list is too short to have the index. An entry that is present
    // but empty is used as it is, and missing instructions stay empty.
    prompt.agree = strings.value(1, QStringLiteral("Agree"));
    prompt.disagree = strings.value(2, QStringLiteral("Disagree"));
    prompt.instructions = strings.value(5);
    prompt.title = strings.value(6, QStringLiteral("Software License Agreement"));
    return prompt;
}

} // namespace LicenceResources
