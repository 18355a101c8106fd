#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// Black, with the current picture (an image or a movie frame) scaled to fit and centred, and a
// note in the middle when there is one.
class SlideView : public QWidget
{
    Q_OBJECT
public:
    explicit SlideView(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    QImage picture() const { return m_picture; }
    void setNote(const QString& note);
    QString note() const { return m_note; }
    // Where the picture is drawn, in the view's coordinates.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QString m_note;
};
