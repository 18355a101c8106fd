#pragma once

#include <QPointer>
#include <QWidget>

class KavelSkinController;
#include <QAbstractButton>

// The info target: a view holding the info button. A click on the button opens the skin's
// settings; a tab or an item dropped on the view opens its sheet. The button is shown pressed
// while a dock drag hovers over the view.
class KavelInfoButtonView : public QWidget
{
    Q_OBJECT
public:
    // Makes a button titled "info" unless the skin sets its own.
    explicit KavelInfoButtonView(QWidget* parent = nullptr);

    void setController(KavelSkinController* controller) { m_controller = controller; }
    KavelSkinController* getController() const { return m_controller; }
    // The view takes the button; an earlier one is deleted.
    void setInfoButton(QAbstractButton* button);
    QAbstractButton* infoButton() const { return m_infoButton; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsDrag(QDropEvent* event) const;
    void setHighlighted(bool highlighted);

    QPointer<KavelSkinController> m_controller;
    QPointer<QAbstractButton> m_infoButton;
};
