#pragma once

#include "AgreementEditor.h"

#include <QWidget>

class QComboBox;
class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// The licence agreement editor: a language, a text, the list of agreements for the next images,
// and the sheets that save the list as a named set and load one again. The editor owns the state.
class AgreementEditorWindow : public QWidget
{
    Q_OBJECT
public:
    AgreementEditorWindow(AgreementEditor& editor, QWidget* parent);

    QComboBox* languageButton() const { return m_language; }
    QPlainTextEdit* textView() const { return m_text; }
    QTableWidget* table() const { return m_table; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveSetButton() const { return m_saveSet; }
    QPushButton* loadSetButton() const { return m_loadSet; }
    QDialog* saveSheet() const { return m_saveSheet; }
    QLineEdit* saveSheetField() const { return m_saveField; }
    QPushButton* saveSheetSaveButton() const { return m_saveSheetSave; }
    QDialog* loadSheet() const { return m_loadSheet; }
    QTableWidget* loadTable() const { return m_loadTable; }
    QPushButton* loadSheetLoadButton() const { return m_loadSheetLoad; }
    QPushButton* loadSheetDeleteButton() const { return m_loadSheetDelete; }

    // What the editor's windowRequested and alertRequested do.
    void bringForward();
    void showAlert(const QString& title, const QString& message);

private:
    void build();
    void buildSheets();
    void show_();
    void showSheets();

    AgreementEditor& m_editor;
    bool m_showing = false;
    QComboBox* m_language = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_saveSet = nullptr;
    QPushButton* m_loadSet = nullptr;
    QDialog* m_saveSheet = nullptr;
    QLineEdit* m_saveField = nullptr;
    QPushButton* m_saveSheetSave = nullptr;
    QDialog* m_loadSheet = nullptr;
    QTableWidget* m_loadTable = nullptr;
    QPushButton* m_loadSheetLoad = nullptr;
    QPushButton* m_loadSheetDelete = nullptr;
};
