#pragma once

#include "MPUInfoBayModule.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>

class ColorWell;
class QCheckBox;
class QDialog;
class QLineEdit;

// The processor-load graph: for every processor a band of 128 x 128 showing the last 128 load
// samples as stacked columns (system, user, nice over the idle background), with a percentage
// scale and the current percentages.
class Vuzazirizor : public QObject, public MPUInfoBayModule
{
    Q_OBJECT
    Q_INTERFACES(MPUInfoBayModule)
public:
    enum ColorIndex { User = 0, Kernel = 1, Idle = 2, Nice = 3 };

    Vuzazirizor();
    ~Vuzazirizor() override;

    QSize initModuleWithMPUinfo(const MPUInfoCluster& cluster) override;
    double animationTimeInterval() const override { return m_timeInterval; }
    bool isMPUinfoUpdateRequested() const override { return m_updateRequested; }
    void drawImage(QImage& image) override;
    bool hasConfigureSheet() const override { return true; }
    QWidget* configureSheet() override;
    void moduleWillBeRemoved() override;

    void setColorIndex(int index, const QColor& color);
    void setSettings(const QColor& kernel, const QColor& user, const QColor& nice, const QColor& idle,
                     double period, bool textsHidden);

    // The sheet's two buttons.
    void writeToPrefs();
    void closeSheet();

private:
    void readPrefs();
    void makeGauge();
    void clearHistory();
    void showSettingsInSheet();

    const MPUInfoCluster* m_cluster = nullptr;
    int m_processors = 0;
    QColor m_colors[4];
    bool m_updateRequested = false;
    bool m_textsHidden = false;
    double m_timeInterval = 5.0;
    int m_tickCount = 0;
    QFont m_totalFont, m_infoFont, m_scaleFont;
    QImage m_histImage, m_preHistImage, m_gaugeImage;

    // The sheet may be parented to the window it was shown on, which can go first.
    QPointer<QDialog> m_sheet;
    ColorWell* m_wells[4] = {nullptr, nullptr, nullptr, nullptr};
    QLineEdit* m_periodField = nullptr;
    QCheckBox* m_hideTexts = nullptr;
};
