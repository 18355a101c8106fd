#pragma once

#include "NetStatModule.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>

class QCheckBox;
class QDialog;
class QLineEdit;

// The network graph: a 128 x 128 image whose lower half scrolls the last 128 amounts of incoming
// bytes and whose upper half those of outgoing bytes, on a logarithmic scale from 100 bytes to
// 100 megabytes, with the current counts as text.
class Wirewatch : public QObject, public NetStatModule
{
    Q_OBJECT
    Q_INTERFACES(NetStatModule)
public:
    Wirewatch();
    ~Wirewatch() override;

    QSize initModuleWithNetStat(const QVariantMap& netStat) override;
    int animationTimeInterval() const override { return m_timeInterval; }
    bool isMPUinfoUpdateRequested() const override { return true; }
    void drawImage(QImage& image) override;
    bool hasConfigureSheet() const override { return true; }
    QWidget* configureSheet() override;
    void moduleWillBeRemoved() override;

    void setUpdateFrequency(int seconds, bool textsHidden);
    void writeToPrefs();
    void closeSheet();

    // The bar height of a byte count: 8 points a decade, 0 to 64.
    static double barHeight(double bytes);

private:
    void readPrefs();
    void makeImages();
    void showSettingsInSheet();

    const QVariantMap* m_netStat = nullptr;
    bool m_textsHidden = false;
    int m_timeInterval = 1;
    int m_tickCount = 0;
    QFont m_totalFont, m_infoFont, m_scaleFont;
    QImage m_bgImage, m_gaugeImage, m_histImage, m_preHistImage;

    // The sheet may be parented to the window it was shown on, which can go first.
    QPointer<QDialog> m_sheet;
    QLineEdit* m_periodField = nullptr;
    QCheckBox* m_hideTexts = nullptr;
};
