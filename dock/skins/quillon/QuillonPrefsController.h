#pragma once

#include "QuoteManager.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTableWidget;
class QuillonWindowController;

// The quotation skin's settings sheet: the dock's side, floating, button look and spacing, and
// the quotes (built-in ones, or the user's own list to add to and delete from).
class QuillonPrefsController : public QDialog
{
    Q_OBJECT
public:
    explicit QuillonPrefsController(QuillonWindowController* controller);

    // Shows the sheet on the dock window.
    void open() override;

    void loadQuoteSetup();
    Q_INVOKABLE void toggleQuotesDefault();
    Q_INVOKABLE void getAddQuotePanel();
    Q_INVOKABLE void addQuote();
    Q_INVOKABLE void deleteQuote();
    Q_INVOKABLE void ok();
    Q_INVOKABLE void cancel();

    QComboBox* skinPopup() const { return m_skinPopup; }
    QComboBox* directionPopup() const { return m_direction; }
    QCheckBox* floatCheckbox() const { return m_float; }
    QComboBox* buttonSizePopup() const { return m_buttonSize; }
    QSlider* spacingSlider() const { return m_spacing; }
    QCheckBox* quotesDefaultsCheckbox() const { return m_defaults; }
    QTableWidget* quotesTable() const { return m_table; }
    QPushButton* quotesAddButton() const { return m_add; }
    QPushButton* quotesDeleteButton() const { return m_delete; }
    QDialog* quotesAddPanel() const { return m_addPanel; }
    QLineEdit* quoteAuthorField() const { return m_author; }
    QPlainTextEdit* quoteTextField() const { return m_quote; }

private:
    void loadData();
    void reportSaveFailure(const QString& reason);

    QPointer<QuillonWindowController> m_controller;
    QComboBox* m_skinPopup;
    QComboBox* m_direction;
    QCheckBox* m_float;
    QComboBox* m_buttonSize;
    QSlider* m_spacing;
    QLineEdit* m_spacingField;
    QLineEdit* m_fontField;
    QCheckBox* m_defaults;
    QTableWidget* m_table;
    QPushButton* m_add;
    QPushButton* m_delete;
    QDialog* m_addPanel;
    QLineEdit* m_author;
    QPlainTextEdit* m_quote;
    double m_originalSpacing = 0;
    QString m_originalTemplate;
    QString m_skinName;
    // The quotes the table shows, row by row.
    QList<QuoteManager::Quote> m_shown;
    bool m_loadingQuotes = false;
};
