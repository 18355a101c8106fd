/*
 * Draws network traffic as two scrolling logarithmic bar graphs in one image, with the current
 * counts written over them. makeImages prepares a page of coloured bands, and drawImage shows each
 * sample by masking the part of a column above its bar, so a bar is what remains of the bands. Two
 * history pages are joined to make the scroll and change places after 128 samples. The settings,
 * kept in UserDefaults and edited in a sheet, pass through setUpdateFrequency, which leaves the
 * history alone. The counts are read through a pointer taken at initialisation and dropped in
 * moduleWillBeRemoved.
 */
#include "Wirewatch.h"

#include "ModuleDrawing.h"
#include "PluginClassTable.h"
#include "Sheet.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString kFrequencyKey = QStringLiteral("Wirewatch.UpdateFrequency");
const QString kHiddenKey = QStringLiteral("Wirewatch.IsTextsHidden");

constexpr int kSide = 128;
constexpr int kHalf = 64;
constexpr int kMinPeriod = 1;
constexpr int kMaxPeriod = 60;

QColor rgba(double r, double g, double b, double a)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

const QColor& inMask()
{
    static const QColor color = rgba(0.75, 0.75, 0.9, 0.8);
    return color;
}

const QColor& outMask()
{
    static const QColor color = rgba(0.9, 0.75, 0.75, 0.8);
    return color;
}

// A missing key reads as 0, and a negative count is raised to 0.
qint64 countOf(const QVariantMap& netStat, const char* key)
{
    return std::max<qint64>(0, netStat.value(QString::fromLatin1(key)).toLongLong());
}

// Clamped before the conversion, as a double beyond the range of int must not be cast. The
// fraction is cut off, so 2.9 gives 2; NaN gives 1.
int wholeSeconds(double seconds)
{
    if (!(seconds == seconds))
        return kMinPeriod;
    return int(std::clamp(seconds, double(kMinPeriod), double(kMaxPeriod)));
}

} // namespace

Wirewatch::Wirewatch() = default;

Wirewatch::~Wirewatch()
{
    delete m_sheet.data();
}

// The test is written so that NaN also gives 0. 1000 bytes give 8 * log10(100.1), about 16. Up to
// 9 bytes the logarithm is not above zero and the bar stays empty; from 1,000,000,000 bytes on it
// is full at 64.
double Wirewatch::barHeight(double bytes)
{
    if (!(bytes > 0))
        return 0;
    return std::clamp(8 * std::log10(bytes / 10 + 0.1), 0.0, double(kHalf));
}

QSize Wirewatch::initModuleWithNetStat(const QVariantMap& netStat)
{
    UserDefaults::standard().registerDefaults({{kFrequencyKey, 1.0}, {kHiddenKey, qint64(0)}});
    m_tickCount = 0;
    // The map is not copied: the caller updates it in place between draws and must keep it alive
    // until moduleWillBeRemoved.
    m_netStat = &netStat;
    readPrefs();
    m_totalFont = ModuleDrawing::getFont(QStringLiteral("Helvetica"), 14);
    m_infoFont = ModuleDrawing::getFont(QStringLiteral("Helvetica"), 9);
    m_scaleFont = m_infoFont;
    // The gauge is drawn with m_scaleFont, so this follows the fonts.
    makeImages();
    return {kSide, kSide};
}

void Wirewatch::readPrefs()
{
    const UserDefaults& defaults = UserDefaults::standard();
    setUpdateFrequency(wholeSeconds(defaults.doubleForKey(kFrequencyKey)), defaults.integerForKey(kHiddenKey) == 1);
}

// Builds the four images in order: the bands, the gauge, the current page as a copy of the bands,
// and a previous page that is all mask, which looks like 128 samples without traffic.
void Wirewatch::makeImages()
{
    m_bgImage = QImage(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    m_bgImage.fill(Qt::transparent);
    {
        QPainter painter(&m_bgImage);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (int k = 0; k < 8; ++k) {
            // Each band is 8 points high, one decade of barHeight. The lower hues fall from 225 to
            // 146.25; the upper ones rise from 315 and pass 360 at k = 4, so they are wrapped to
            // stay in the range fromHsvF takes.
            const double lowerHue = 225 - 11.25 * k;
            const double upperHue = std::fmod(315 + 11.25 * k, 360.0);
            // Band k of the lower half spans y 8k..8k+8 from the foot, of the upper half 64+8k..72+8k.
            painter.fillRect(QRect(0, kSide - 8 * k - 8, kSide, 8), QColor::fromHsvF(float(lowerHue / 360), 1, 1, 0.8f));
            painter.fillRect(QRect(0, kHalf - 8 * k - 8, kSide, 8), QColor::fromHsvF(float(upperHue / 360), 1, 1, 0.8f));
        }
    }

    m_gaugeImage = QImage(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    m_gaugeImage.fill(Qt::transparent);
    {
        QPainter painter(&m_gaugeImage);
        const QColor color = rgba(0.6, 0.6, 0.6, 0.85);
        static const double kNumbers[3] = {1, 10, 100};
        static const char* const kUnits[3] = {"B   ", "KB", "MB"};
        for (int q = 1; q <= 7; ++q) {
            const int y = 8 * q;
            // q = 1 gives 100 B, q = 2 gives 1 KB and q = 7 gives 100 MB, matching barHeight,
            // where 100 bytes reach 8 points and 1000 reach 16.
            const QString label = QString::asprintf("%.0f %s", kNumbers[(q + 1) % 3], kUnits[(q + 1) / 3]);
            const double x = 32 - ModuleDrawing::textWidth(label, m_scaleFont);
            // The same scale is drawn twice, the second time 64 points higher for the outgoing
            // half.
            for (int offset : {-6, 58}) {
                ModuleDrawing::drawTextAt(painter, kSide, 32, y + offset, QString(36, QLatin1Char('-')), m_scaleFont, color);
                ModuleDrawing::drawTextAt(painter, kSide, x, y + offset, label, m_scaleFont, color);
            }
        }
    }

    m_histImage = m_bgImage.copy();
    m_preHistImage = QImage(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&m_preHistImage);
    // The new image's pixels are not set yet, so they are replaced and not blended; the two
    // rectangles together cover all of it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, kHalf, kSide, kHalf), inMask());
    painter.fillRect(QRect(0, 0, kSide, kHalf), outMask());
}

void Wirewatch::drawImage(QImage& image)
{
    if (!m_netStat || m_histImage.isNull())
        return;
    const qint64 inBytes = countOf(*m_netStat, "in_bytes"), outBytes = countOf(*m_netStat, "out_bytes");
    const int x = m_tickCount % kSide;
    const int inHeight = int(std::lround(barHeight(double(inBytes))));
    const int outHeight = int(std::lround(barHeight(double(outBytes))));
    {
        // Above each bar the mask hides the background bands.
        QPainter hist(&m_histImage);
        // Source mode makes the mask replace the band colours; blended, they would shine through
        // it. An incoming bar of 16 masks rows 64 to 111 and leaves two bands, rows 112 to 127, in
        // view.
        hist.setCompositionMode(QPainter::CompositionMode_Source);
        if (inHeight < kHalf)
            hist.fillRect(QRect(x, kHalf, 1, kHalf - inHeight), inMask());
        if (outHeight < kHalf)
            hist.fillRect(QRect(x, 0, 1, kHalf - outHeight), outMask());
    }

    const int height = image.height();
    // The graph sits at the foot of the caller's image, whatever its height.
    const int top = height - kSide;
    QPainter target(&image);
    target.setCompositionMode(QPainter::CompositionMode_Source);
    // The oldest columns come from the previous page and the rest from the current one: at x = 3,
    // 125 columns and then 3.
    target.drawImage(QPoint(0, top), m_preHistImage, QRect(x, 0, kSide - x, kSide));
    if (x != 0)
        target.drawImage(QPoint(kSide - x, top), m_histImage, QRect(0, 0, x, kSide));
    target.setCompositionMode(QPainter::CompositionMode_SourceOver);
    target.drawImage(QPoint(0, top), m_gaugeImage);

    if (!m_textsHidden) {
        const QColor totalColor = rgba(0.2, 0.2, 0.2, 0.9), shadowColor = rgba(0.5, 0.5, 0.5, 0.9);
        const QColor infoColor = rgba(0.5, 0.5, 0.5, 0.9);
        // The lighter shadow is drawn first, one point right of and below the darker text.
        auto total = [&](const QString& text, double y) {
            const double w = ModuleDrawing::textWidth(text, m_totalFont);
            ModuleDrawing::drawTextAt(target, height, 123 - w, y, text, m_totalFont, shadowColor);
            ModuleDrawing::drawTextAt(target, height, 122 - w, y + 1, text, m_totalFont, totalColor);
        };
        auto info = [&](const QString& text, double right, double y) {
            ModuleDrawing::drawTextAt(target, height, right - ModuleDrawing::textWidth(text, m_infoFont), y, text,
                                      m_infoFont, infoColor);
        };
        total(QString::asprintf("%lld B in", static_cast<long long>(inBytes)), 44);
        info(QString::asprintf("%lld packets", static_cast<long long>(countOf(*m_netStat, "in_packets"))), 119, 29);
        info(QString::asprintf("%lld errors", static_cast<long long>(countOf(*m_netStat, "in_errors"))), 110, 21);
        // The outgoing texts stand 64 points above their incoming counterparts, as 108 to 44; only
        // this half has a line for collisions.
        total(QString::asprintf("%lld B out", static_cast<long long>(outBytes)), 108);
        info(QString::asprintf("%lld packets", static_cast<long long>(countOf(*m_netStat, "out_packets"))), 119, 93);
        info(QString::asprintf("%lld errors", static_cast<long long>(countOf(*m_netStat, "out_errors"))), 110, 85);
        info(QString::asprintf("%lld collisions", static_cast<long long>(countOf(*m_netStat, "out_colls"))), 124, 77);
    }

    ++m_tickCount;
    // A full page becomes the previous one, and the current page starts again from the unmasked
    // bands, since a column once masked has lost its colours.
    if (m_tickCount % kSide == 0) {
        m_preHistImage = m_histImage.copy();
        m_histImage = m_bgImage.copy();
    }
}

// Clamps again for callers that pass their own number. The history can stay because neither
// setting changes how a column is painted.
void Wirewatch::setUpdateFrequency(int seconds, bool textsHidden)
{
    m_timeInterval = std::clamp(seconds, kMinPeriod, kMaxPeriod);
    m_textsHidden = textsHidden;
    showSettingsInSheet();
}

// Built once and reused; a sheet deleted along with its parent window leaves m_sheet null and is
// built afresh.
QWidget* Wirewatch::configureSheet()
{
    if (m_sheet)
        return m_sheet.data();
    m_sheet = new QDialog;
    m_sheet->setObjectName(QStringLiteral("WirewatchPreferences"));
    m_sheet->setWindowTitle(tr("Wirewatch Settings"));
    auto* form = new QFormLayout;
    m_periodField = new QLineEdit;
    m_periodField->setObjectName(QStringLiteral("updateFrequency"));
    form->addRow(tr("Update every (seconds):"), m_periodField);
    m_hideTexts = new QCheckBox(tr("Hide texts"));
    m_hideTexts->setObjectName(QStringLiteral("hideTexts"));
    form->addRow(QString(), m_hideTexts);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &Wirewatch::writeToPrefs);
    connect(buttons, &QDialogButtonBox::rejected, this, &Wirewatch::closeSheet);
    // The dialog becomes the parent of the fields, so m_periodField and m_hideTexts may be used
    // only while m_sheet is not null.
    auto* layout = new QVBoxLayout(m_sheet.data());
    layout->addLayout(form);
    layout->addWidget(buttons);
    showSettingsInSheet();
    return m_sheet.data();
}

void Wirewatch::showSettingsInSheet()
{
    if (!m_sheet)
        return;
    m_periodField->setText(QString::number(m_timeInterval));
    m_hideTexts->setChecked(m_textsHidden);
}

void Wirewatch::writeToPrefs()
{
    if (!m_sheet)
        return;
    bool ok = false;
    double period = m_periodField->text().trimmed().toDouble(&ok);
    // Text that is no number, or that parses as NaN, keeps the current period.
    if (!ok || !(period == period))
        period = m_timeInterval;
    period = std::clamp(period, double(kMinPeriod), double(kMaxPeriod));
    // Read before setUpdateFrequency, which writes the settings back into the sheet.
    const bool hidden = m_hideTexts->isChecked();
    setUpdateFrequency(wholeSeconds(period), hidden);
    {
        UserDefaults& defaults = UserDefaults::standard();
        UserDefaults::Batch batch(defaults);
        // The clamped number is stored with its fraction, and readPrefs cuts it the same way: 2.5
        // is saved, and the module runs at 2 both now and after a restart.
        defaults.setFloat(kFrequencyKey, float(period));
        defaults.setInteger(kHiddenKey, hidden ? 1 : 0);
    }
    Sheet::endSheet(m_sheet.data(), 1);
}

// Goes back to the stored settings, which also overwrites abandoned edits in the sheet before its
// next use.
void Wirewatch::closeSheet()
{
    readPrefs();
    if (m_sheet)
        Sheet::endSheet(m_sheet.data(), 0);
}

// Drops the caller's map and the images, after which drawImage returns at once until the module is
// initialised again.
void Wirewatch::moduleWillBeRemoved()
{
    m_bgImage = QImage();
    m_gaugeImage = QImage();
    m_histImage = QImage();
    m_preHistImage = QImage();
    m_netStat = nullptr;
}

namespace {
const char* const kProtocols[] = {kNetStatModuleProtocol, nullptr};
const PluginClassEntry kClasses[] = {{"Wirewatch", kProtocols, []() -> QObject* { return new Wirewatch; }}};
// The 1 has to match the number of entries in kClasses.
const PluginClassTable kTable = {kPluginAbiVersion, 1, kClasses};
} // namespace

SUITE_PLUGIN_REGISTRATION const PluginClassTable* SuitePluginClassTable()
{
    return &kTable;
}
