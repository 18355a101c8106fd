#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QTextBrowser;

// The window in which the user picks the skin of a new dock: the list of skins, a picture and a
// description of the selected one. It keeps one row selected whenever it has rows; what a
// selection or a choice does is the application controller's business.
class KavelSkinChooser : public QWidget
{
    Q_OBJECT
public:
    explicit KavelSkinChooser(QWidget* parent = nullptr);

    // Fills the list, keeping the selected row when it still exists, else selecting the first.
    void setSkinNames(const QStringList& names);
    QStringList skinNames() const;
    // -1 when the list is empty.
    int selectedRow() const;
    void selectRow(int row);

    void setDescription(const QString& text);
    QString description() const;
    // shown, when not null, is shownPicture(picture), made ahead.
    void setPicture(const QImage& picture, const QImage& shown = QImage());
    // The picture as the chooser shows it, scaled into its frame; any thread.
    static QImage shownPicture(const QImage& picture);
    QImage picture() const { return m_picture; }

    QListWidget* list() const { return m_list; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void selectionChanged();
    // The choose button or a double click in the list.
    void chosen();

protected:
    // Escape is the cancel button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidget* m_list;
    QLabel* m_pictureLabel;
    QTextBrowser* m_description;
    QPushButton* m_choose;
    QPushButton* m_cancel;
    QImage m_picture;
};
