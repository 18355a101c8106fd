#pragma once

#include "PictavoController.h"

#include <QWidget>

class QLabel;
class QMediaPlayer;
class QAudioOutput;
class QPushButton;
class QSlider;
class QVideoSink;
class SlideView;

// The black full-screen window above everything: the picture or movie, and a bar with the
// folder chooser, previous and next, the advance slider, the position text and quit.
class PictavoWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PictavoWindow(PictavoController& controller, QWidget* parent = nullptr);
    ~PictavoWindow() override;

    // Covers the screen the window is on, at the shielding level, in front as the key window.
    void makeWindow();
    // The folder panel, then a new show.
    void load();

    SlideView* slideView() const { return m_view; }
    // Made when the first movie comes (the media framework is slow to start); null until then.
    QMediaPlayer* player() const { return m_player; }
    QSlider* slider() const { return m_slider; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* periodLabel() const { return m_period; }
    QPushButton* loadButton() const { return m_loadButton; }
    QPushButton* nextButton() const { return m_nextButton; }
    QPushButton* previousButton() const { return m_previousButton; }
    QPushButton* quitButton() const { return m_quitButton; }

signals:
    void quitRequested();
    // The window has been drawn once (queued after that first paint).
    void firstPainted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrent();
    void playMovie();
    void stopMovie();
    // A new player, the old one (if any) dropped with whatever it still had to report.
    void makePlayer();
    void reportMovieFailure(QMediaPlayer* player, const QString& reason);
    void updatePeriodText(int position);

    PictavoController& m_controller;
    SlideView* m_view = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QVideoSink* m_sink = nullptr;
    bool m_movieFailureReported = false;
    // A player that reported a failure plays nothing more: the next movie gets a new one.
    bool m_playerFailed = false;
    bool m_painted = false;
    QSlider* m_slider = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_period = nullptr;
    QPushButton* m_loadButton = nullptr;
    QPushButton* m_previousButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_quitButton = nullptr;
};
