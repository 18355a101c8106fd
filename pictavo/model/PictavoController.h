#pragma once

#include "ImageDecoder.h"
#include "SlideshowTimer.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <optional>

class UserDefaults;

enum class FileKind { Image = 1, Movie = 2, Other = 3 };

// The slideshow: the files of a chosen folder, the shown one, the position text and the advance
// timer. The window shows what this holds and sends it the user's actions. Pictures are decoded
// on a worker thread: the shown file, position and note change when the picture arrives, and
// until then the one before stays on screen.
class PictavoController : public QObject
{
    Q_OBJECT
public:
    static constexpr int minimumTimerSeconds = 1;
    static constexpr int maximumTimerSeconds = 3600;

    PictavoController(UserDefaults& defaults, SlideshowTimer& timer, QObject* parent = nullptr);
    ~PictavoController() override;

    // Start steps: the slider from "autoSlideValue", the status "No slideshow".
    void awake();
    // A new show from a chosen folder; nothing chosen leaves an empty show.
    void load(const std::optional<QString>& folder);
    void nextFile();
    void previousFile();
    // The slider's action: the slider moves to the position, its period applies and it is stored.
    void setSliderPosition(int position);
    void changeSliderTime(int position);
    // The slider position is kept as it changes, or removed when the show does not advance by
    // itself; quit writes it once more.
    void applicationWillTerminate();
    // Images are decoded no larger than this (the screen).
    void setDisplaySize(const QSize& size);
    // The shown movie could not be played: the first time it is tried again (movieRetried), the
    // second time it is noted and skipped in the direction the user was moving.
    void movieFailed(const QString& reason);

    static FileKind whatIsIt(const QString& path);
    // Files of kind image or movie below the folder, depth first in name order; the contents of
    // "rtfd" documents and "app" bundles are left out.
    static QStringList getFiles(const QString& folder);
    // Seconds of a slider position 2 to 10; 0 for 1 (off); -1 for anything else.
    static int secondsForPosition(int position);

    const QStringList& files() const { return m_files; }
    int current() const { return m_current; }
    int total() const { return m_total; }
    bool test() const { return m_test; }
    bool timerIsActive() const { return m_timerIsActive; }
    double timerSeconds() const { return m_timerSeconds; }
    int sliderPosition() const { return m_slider; }
    QString status() const { return m_status; }
    // What the screen shows: an image, a movie, or nothing (Other).
    FileKind shownKind() const { return m_shownKind; }
    QString shownPath() const { return m_shownPath; }
    QImage shownImage() const { return m_shownImage; }
    // A line about the last navigation: an empty folder, a file skipped. Empty when all went well.
    QString note() const { return m_note; }
    QSize displaySize() const { return m_displaySize; }
    // The image being decoded ahead, or decoded and kept for the next step (empty when none).
    QString prefetchedPath() const;
    // A picture the show moves to is being decoded.
    bool isDecoding() const { return m_target >= 0; }

signals:
    void shownChanged();
    void statusChanged();
    void noteChanged();
    void beeped();
    void showStarted();
    void sliderPositionChanged(int position);
    void timerActiveChanged(bool active);
    // The shown movie is to be loaded and started again.
    void movieRetried();

private:
    // What a move does when no file in its direction can be shown.
    enum class AtTheEnd { Beep, SayNoneOfTheShow, ClearTheScreen };

    void clearShown();
    void updateTitle();
    void startTimerWithSecs(int seconds);
    void storeSliderPosition();
    void nextFileTimer();
    // Moves to the first showable file from index in the step's direction, now or once its
    // picture is decoded.
    void moveFrom(int index, int step, AtTheEnd atTheEnd);
    void showFrom(int index);
    void arrive(int index);
    void decode(const QString& path);
    void decoded(const QString& path, const QSize& bound, const DecodedImage& result);
    void setNote(const QString& note);
    void addSkipNote(const QString& path, const DecodedImage& result);
    QString skippedNames() const;
    void prefetchAfter(int index);

    UserDefaults& m_defaults;
    SlideshowTimer& m_timer;
    QThreadPool m_decoders;
    QStringList m_decoding;    // paths on the worker now
    QString m_aheadPath;       // a picture decoded ahead, for the next move
    DecodedImage m_ahead;
    int m_target = -1;         // the file the show is moving to, while its picture decodes
    int m_step = 1;            // the user's direction
    AtTheEnd m_atTheEnd = AtTheEnd::Beep;
    bool m_movieRetried = false;
    QString m_folderName;
    QStringList m_files;
    int m_current = 0;
    int m_total = 0;
    bool m_test = false;
    bool m_timerIsActive = false;
    double m_timerSeconds = 0;
    int m_slider = 1;
    QString m_status;
    FileKind m_shownKind = FileKind::Other;
    QString m_shownPath;
    QImage m_shownImage;
    QString m_note;
    QStringList m_skipped;
    QSize m_displaySize{1920, 1080};
};
