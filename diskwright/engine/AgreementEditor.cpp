/*
 * Holds the state behind the licence agreement window: the text and language being entered, the
 * selected rows, and which sheets and buttons are active. Agreements and named sets of them live
 * in two DataSource objects that the editor changes in place, and a view is expected to redraw on
 * changed() and show messages on alertRequested(). Texts enter the agreement list through add or
 * loadSet, and both pass them through problemWith first, so that each fits its language's encoding
 * and the size limit.
 */
#include "AgreementEditor.h"

#include "DiskwrightController.h"
#include "LicenceResources.h"

namespace {

// These keys are also the format of stored sets: loadSet skips an entry whose language or full
// text is not found under them.
const QString kLang = QStringLiteral("lang");
const QString kFullText = QStringLiteral("fulltext");
const QString kText = QStringLiteral("text");
const QString kName = QStringLiteral("name");
const QString kValues = QStringLiteral("values");

// The first character of text that the encoding has no bytes for, as "“ж” (U+0436)"; empty when
// every character has.
QString firstMissingCharacter(const QString& text, const char* encoding)
{
    // A character outside the 16-bit range takes two units, a high and a low surrogate, which must
    // be encoded together; U+1F600 advances i by 2. A surrogate without its partner is tried
    // alone.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        if (!LicenceResources::encode(character, encoding)) {
            const char32_t code = length == 2 ? QChar::surrogateToUcs4(character.at(0), character.at(1)) : character.at(0).unicode();
            // Pads the hexadecimal code to at least four digits: 436 becomes 0436.
            return QStringLiteral("\u201c%1\u201d (U+%2)")
                .arg(character, QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        }
        i += length;
    }
    return QString();
}

} // namespace

// Keeps references to both sources, so they must outlive the editor. The starting language is the
// first title, English.
AgreementEditor::AgreementEditor(DataSource& agreements, DataSource& sets, QObject* parent)
    : QObject(parent)
    , m_agreements(agreements)
    , m_sets(sets)
    , m_language(languageTitles().first())
{
}

QString AgreementEditor::problemWith(const QString& title, const QString& text)
{
    const LicenceResources::Language* language =
        LicenceResources::languageForSlot(LicenceResources::slotForTitle(title, &DiskwrightController::text));
    QString why;
    // The limit applies to the encoded bytes, not to the characters: 600,000 characters of two
    // bytes each count as 1,200,000.
    const std::optional<QByteArray> encoded = LicenceResources::encode(text, language->encoding, &why);
    if (encoded && encoded->size() <= LicenceResources::kMaxTextBytes)
        return QString();
    if (encoded)
        return DiskwrightController::text(QStringLiteral("The %1 agreement is longer than 1 MB.")).arg(title);
    // The search by character runs only after the whole text has failed. If each character can be
    // encoded alone, the encoder's own reason is reported instead.
    const QString missing = firstMissingCharacter(text, language->encoding);
    if (!missing.isEmpty())
        return DiskwrightController::text(QStringLiteral("The encoding of %1 cannot hold the character %2.")).arg(title, missing);
    return DiskwrightController::text(QStringLiteral("The text cannot be written in the encoding of %1: %2")).arg(title, why);
}

QStringList AgreementEditor::languageTitles()
{
    // English first: the images' own default language.
    QStringList titles;
    // Titles go through the same translation that problemWith hands to slotForTitle, so a title
    // from this list leads back to its slot.
    for (int slot : {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})
        titles.append(DiskwrightController::text(QString::fromLatin1(LicenceResources::languageForSlot(slot)->name)));
    return titles;
}

void AgreementEditor::selectLanguage(const QString& title)
{
    m_language = title;
    emit changed();
}

void AgreementEditor::textDidChange(const QString& text)
{
    m_text = text;
    emit changed();
}

void AgreementEditor::selectRow(int row)
{
    // A row outside the list becomes -1, which stands for no selection.
    m_selectedRow = row >= 0 && row < m_agreements.numberOfRows() ? row : -1;
    emit changed();
}

void AgreementEditor::selectSetRow(int row)
{
    m_selectedSetRow = row >= 0 && row < m_sets.numberOfRows() ? row : -1;
    emit changed();
}

void AgreementEditor::openAgreement()
{
    // Counted at each opening, and announced before the window is requested so that it can appear
    // with the right button state.
    m_loadSetEnabled = m_sets.numberOfRows() > 0;
    emit changed();
    emit windowRequested();
}

void AgreementEditor::add()
{
    // A language can be added once only, and entries are compared by their title. Both refusals in
    // this method leave m_text as it is, so the user can correct it or choose another language.
    for (const QVariant& row : m_agreements.rows()) {
        if (row.toMap().value(kLang).toString() == m_language) {
            emit alertRequested(DiskwrightController::text(QStringLiteral("Agreement already exists.")),
                                DiskwrightController::text(QStringLiteral("There's already an agreement for %1.")).arg(m_language));
            return;
        }
    }
    // Refused here rather than when an image is finished: the text must go into the image in its
    // language's own encoding.
    const QString problem = problemWith(m_language, m_text);
    if (!problem.isEmpty()) {
        emit alertRequested(DiskwrightController::text(QStringLiteral("The agreement cannot be added.")), problem);
        return;
    }
    QVariantMap entry;
    entry.insert(kLang, m_language);
    entry.insert(kFullText, m_text);
    entry.insert(kText, m_text);
    m_agreements.getDataPtr().append(entry);
    m_text.clear();
    emit changed();
}

void AgreementEditor::deleteSelected()
{
    // Checked again because the list may have become shorter since the row was selected.
    if (m_selectedRow < 0 || m_selectedRow >= m_agreements.numberOfRows())
        return;
    m_agreements.getDataPtr().removeAt(m_selectedRow);
    // After the removal the old index would name the following row, so a second delete would
    // remove an agreement the user had not chosen.
    m_selectedRow = -1;
    emit changed();
}

void AgreementEditor::openSaveSetSheet()
{
    m_saveSetName.clear();
    m_saveSheetOpen = true;
    emit changed();
}

void AgreementEditor::saveSet()
{
    QVariantMap set;
    set.insert(kName, m_saveSetName);
    // The set takes a copy of the rows, so later edits of the agreements do not change it.
    set.insert(kValues, m_agreements.rows());
    m_sets.getDataPtr().append(set);
    QString why;
    // The store receives the whole list with the new set already in it. If it fails, the set is
    // taken out again and the sheet stays open with its name for another try.
    if (m_setsStore && !m_setsStore(m_sets.rows(), &why)) {
        m_sets.getDataPtr().removeLast();
        emit alertRequested(DiskwrightController::text(QStringLiteral("The agreement set cannot be saved.")), why);
        return;
    }
    m_loadSheetDeleteEnabled = true;
    m_loadSetEnabled = true;
    m_saveSheetOpen = false;
    emit changed();
}

void AgreementEditor::closeSaveSetSheet()
{
    m_saveSheetOpen = false;
    emit changed();
}

void AgreementEditor::openLoadSetSheet()
{
    const bool any = m_sets.numberOfRows() > 0;
    m_loadSheetDeleteEnabled = any;
    m_loadSheetLoadEnabled = any;
    m_loadSheetOpen = true;
    emit changed();
}

void AgreementEditor::loadSet()
{
    if (m_selectedSetRow < 0 || m_selectedSetRow >= m_sets.numberOfRows())
        return;
    QVariantList entries;
    QStringList problems;
    // A stored set is outside data: only dictionaries with string values are taken, and only texts
    // their language can hold; the others are named rather than left for an image to lose.
    for (const QVariant& value : m_sets.rows().at(m_selectedSetRow).toMap().value(kValues).toList()) {
        const QVariantMap entry = value.toMap();
        // The type is tested exactly, because toString would also accept a number. Such an entry
        // is skipped without a message.
        if (entry.value(kLang).metaType().id() != QMetaType::QString || entry.value(kFullText).metaType().id() != QMetaType::QString)
            continue;
        const QString problem = problemWith(entry.value(kLang).toString(), entry.value(kFullText).toString());
        if (problem.isEmpty())
            entries.append(entry);
        else
            problems.append(problem);
    }
    // Replaces the current agreements rather than adding to them. If one of three texts cannot be
    // encoded, the other two are loaded and the alert has one line.
    m_agreements.putData(entries);
    m_selectedRow = -1;
    m_loadSheetOpen = false;
    emit changed();
    if (!problems.isEmpty())
        emit alertRequested(DiskwrightController::text(QStringLiteral("Some agreements of the set were not loaded.")),
                            problems.join(QLatin1Char('\n')));
}

void AgreementEditor::deleteSelectedSet()
{
    if (m_selectedSetRow < 0 || m_selectedSetRow >= m_sets.numberOfRows())
        return;
    m_sets.getDataPtr().removeAt(m_selectedSetRow);
    m_selectedSetRow = -1;
    // With the last set gone there is nothing to load or delete, so the buttons for both are
    // disabled, including the one that opens this sheet.
    if (m_sets.numberOfRows() == 0) {
        m_loadSheetDeleteEnabled = false;
        m_loadSheetLoadEnabled = false;
        m_loadSetEnabled = false;
    }
    emit changed();
}

void AgreementEditor::closeLoadSetSheet()
{
    // Leaves m_selectedSetRow alone, so the selection is still there when the sheet opens again.
    m_loadSheetOpen = false;
    emit changed();
}
