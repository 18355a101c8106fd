#pragma once

#include "DataSource.h"

#include <QObject>
#include <QStringList>

#include <functional>

// The licence agreements that go into the next finished images, one text per language, and the
// named sets they can be saved as. The editor window shows this state and forwards its actions.
class AgreementEditor : public QObject
{
    Q_OBJECT
public:
    AgreementEditor(DataSource& agreements, DataSource& sets, QObject* parent = nullptr);

    // The language pop-up's titles, translated.
    static QStringList languageTitles();
    // Why an agreement text cannot go into an image under the language title (naming the language
    // and the first character its encoding lacks); empty when it can.
    static QString problemWith(const QString& title, const QString& text);

    QString language() const { return m_language; }
    void selectLanguage(const QString& title);
    QString text() const { return m_text; }
    void textDidChange(const QString& text);
    int selectedRow() const { return m_selectedRow; }
    void selectRow(int row);
    int selectedSetRow() const { return m_selectedSetRow; }
    void selectSetRow(int row);
    QString saveSetName() const { return m_saveSetName; }
    void editSaveSetName(const QString& name) { m_saveSetName = name; }

    bool addEnabled() const { return !m_text.isEmpty(); }
    bool deleteEnabled() const { return m_agreements.numberOfRows() > 0; }
    bool saveSetEnabled() const { return m_agreements.numberOfRows() > 0; }
    bool loadSetEnabled() const { return m_loadSetEnabled; }
    bool loadSheetLoadEnabled() const { return m_loadSheetLoadEnabled; }
    bool loadSheetDeleteEnabled() const { return m_loadSheetDeleteEnabled; }
    bool saveSheetOpen() const { return m_saveSheetOpen; }
    bool loadSheetOpen() const { return m_loadSheetOpen; }

    DataSource& agreements() { return m_agreements; }
    DataSource& sets() { return m_sets; }
    // Keeps the saved sets where they are stored; false, with why, when they cannot be kept. A set
    // that cannot be kept is not saved and the person is told.
    using SetsStore = std::function<bool(const QVariantList& sets, QString* why)>;
    void setSetsStore(SetsStore store) { m_setsStore = std::move(store); }

    void openAgreement();
    void add();
    void deleteSelected();
    void openSaveSetSheet();
    void saveSet();
    void closeSaveSetSheet();
    void openLoadSetSheet();
    void loadSet();
    void deleteSelectedSet();
    void closeLoadSetSheet();

signals:
    void changed();
    void windowRequested();
    // An informational alert on the editor window.
    void alertRequested(const QString& title, const QString& message);

private:
    DataSource& m_agreements;
    DataSource& m_sets;
    SetsStore m_setsStore;
    QString m_language;
    QString m_text;
    QString m_saveSetName;
    int m_selectedRow = -1;
    int m_selectedSetRow = -1;
    bool m_loadSetEnabled = false;
    bool m_loadSheetLoadEnabled = false;
    bool m_loadSheetDeleteEnabled = false;
    bool m_saveSheetOpen = false;
    bool m_loadSheetOpen = false;
};
