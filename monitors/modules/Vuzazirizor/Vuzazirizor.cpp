/*
 * Draws processor load as a scrolling graph, one 128 x 128 band per processor stacked from the
 * image's foot, and keeps its colours, period and text switch in UserDefaults. After
 * initModuleWithMPUinfo has built the images and fonts, each drawImage call reads the cluster,
 * paints one column per band into the current history page and composes the picture from that page
 * and the previous one. Settings from the defaults and from the sheet both pass through
 * setSettings, which also empties the graph. Drawing needs the cluster pointer and the history
 * image, so it does nothing before initialisation or after moduleWillBeRemoved.
 */
#include "Vuzazirizor.h"

#include "ColorWell.h"
#include "ModuleDrawing.h"
#include "PluginClassTable.h"
#include "Sheet.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString kKernelColorKey = QStringLiteral("Vuzazirizor.KernelColor");
const QString kUserColorKey = QStringLiteral("Vuzazirizor.UserColor");
const QString kNiceColorKey = QStringLiteral("Vuzazirizor.NiceColor");
const QString kIdleColorKey = QStringLiteral("Vuzazirizor.IdleColor");
const QString kFrequencyKey = QStringLiteral("Vuzazirizor.UpdateFrequency");
const QString kHiddenKey = QStringLiteral("Vuzazirizor.IsTextsHidden");

// Each text is both registered as a default and parsed by colorFromDefaults when the stored one
// gives no valid colour, so it must stay readable for colorFromText.
const QString kKernelDefault = QStringLiteral("[1.000000] [0.501961] [0.501961] [1.000000]");
const QString kUserDefault = QStringLiteral("[0.000000] [1.000000] [1.000000] [1.000000]");
const QString kNiceDefault = QStringLiteral("[0.000000] [0.000000] [1.000000] [1.000000]");
const QString kIdleDefault = QStringLiteral("[0.000000] [0.000000] [0.501961] [1.000000]");

constexpr int kBand = 128;
constexpr double kMinPeriod = 0.1;
constexpr double kMaxPeriod = 60.0;
// Applied when a colour is painted into the history; m_colors itself holds opaque colours.
constexpr double kHistoryAlpha = 0.8;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// NaN is the one value unequal to itself, and std::clamp would pass it through, so it is caught
// first. 0.01 gives 0.1 and 90 gives 60.
double clampPeriod(double period)
{
    if (!(period == period))
        return kMinPeriod;
    return std::clamp(period, kMinPeriod, kMaxPeriod);
}

// A load share as drawn: 0 when absent or not a number, at most 1.
double share(const QVariantMap& processor, const QString& key)
{
    const double value = processor.value(key).toDouble();
    return value == value ? std::clamp(value, 0.0, 1.0) : 0.0;
}

QColor colorFromDefaults(const QString& key, const QString& fallback)
{
    const QColor color = ModuleDrawing::colorFromText(UserDefaults::standard().stringForKey(key));
    return color.isValid() ? color : ModuleDrawing::colorFromText(fallback);
}

} // namespace

Vuzazirizor::Vuzazirizor() = default;

// The QPointer is null when a parent window has already deleted the dialog, and deleting null does
// nothing, so the sheet is not deleted twice.
Vuzazirizor::~Vuzazirizor()
{
    delete m_sheet.data();
}

QSize Vuzazirizor::initModuleWithMPUinfo(const MPUInfoCluster& cluster)
{
    // Comes before readPrefs, where the period and the text switch have no fallback of their own
    // as the colours have.
    UserDefaults::standard().registerDefaults({{kKernelColorKey, kKernelDefault},
                                               {kUserColorKey, kUserDefault},
                                               {kNiceColorKey, kNiceDefault},
                                               {kIdleColorKey, kIdleDefault},
                                               {kFrequencyKey, 5.0},
                                               {kHiddenKey, qint64(0)}});
    m_updateRequested = true;
    // Kept as a pointer and read anew on each draw, so the cluster must stay alive until
    // moduleWillBeRemoved.
    m_cluster = &cluster;
    // An empty cluster still gets one band, so the returned size and the history image are not
    // empty.
    m_processors = std::max<int>(1, int(cluster.size()));
    m_tickCount = 0;
    // Must exist before readPrefs, because setSettings fills it with the idle colour and copies it
    // as the previous page. clearHistory skips a null image.
    m_histImage = QImage(kBand, kBand * m_processors, QImage::Format_ARGB32_Premultiplied);
    // Filled and copied by the settings, not shared with the history first and copied again.
    m_preHistImage = QImage();
    readPrefs();

    m_totalFont = ModuleDrawing::getFont(QStringLiteral("Helvetica"), 36);
    m_infoFont = ModuleDrawing::getFont(QStringLiteral("Helvetica"), 9);
    m_scaleFont = m_infoFont;
    // Measures and draws with m_scaleFont, so the fonts have to be set first.
    makeGauge();
    return {kBand, kBand * m_processors};
}

// Goes through setSettings, so it also empties the graph and refreshes the sheet if there is one.
void Vuzazirizor::readPrefs()
{
    UserDefaults& defaults = UserDefaults::standard();
    setSettings(colorFromDefaults(kKernelColorKey, kKernelDefault), colorFromDefaults(kUserColorKey, kUserDefault),
                colorFromDefaults(kNiceColorKey, kNiceDefault), colorFromDefaults(kIdleColorKey, kIdleDefault),
                defaults.doubleForKey(kFrequencyKey), defaults.integerForKey(kHiddenKey) == 1);
}

void Vuzazirizor::makeGauge()
{
    m_gaugeImage = QImage(kBand, kBand, QImage::Format_ARGB32_Premultiplied);
    m_gaugeImage.fill(Qt::transparent);
    QPainter painter(&m_gaugeImage);
    const QColor color = withAlpha(Qt::white, 0.4);
    // Nine lines at 12.8, 25.6, ... 115.2, counted in integers so rounding cannot add a tenth.
    for (int line = 1; line <= 9; ++line) {
        const double y = 12.8 * line;
        ModuleDrawing::drawTextAt(painter, kBand, 16, y - 6, QString(40, QLatin1Char('-')), m_scaleFont, color);
        const QString label = QString::asprintf("%.0f", y * 10 / 12.8);
        // Right-aligned to end at 14, two points before the dashes begin at 16.
        ModuleDrawing::drawTextAt(painter, kBand, 14 - ModuleDrawing::textWidth(label, m_scaleFont), y - 6, label,
                                  m_scaleFont, color);
    }
}

// An index outside 0 to 3 or an invalid colour is ignored and the old colour stays. Alpha is
// forced to 1, since the painting code sets its own.
void Vuzazirizor::setColorIndex(int index, const QColor& color)
{
    if (index < 0 || index > 3 || !color.isValid())
        return;
    m_colors[index] = withAlpha(color, 1.0);
}

// The one way in for stored and edited settings. Both history pages are refilled, because columns
// already painted hold the old colours and cannot be recoloured. m_tickCount runs on, which does
// no harm while both pages are plain idle colour.
void Vuzazirizor::setSettings(const QColor& kernel, const QColor& user, const QColor& nice, const QColor& idle,
                              double period, bool textsHidden)
{
    setColorIndex(Kernel, kernel);
    setColorIndex(User, user);
    setColorIndex(Nice, nice);
    setColorIndex(Idle, idle);
    m_textsHidden = textsHidden;
    m_timeInterval = clampPeriod(period);
    showSettingsInSheet();
    clearHistory();
    m_preHistImage = m_histImage.copy();
}

void Vuzazirizor::clearHistory()
{
    if (m_histImage.isNull())
        return;
    m_histImage.fill(withAlpha(m_colors[Idle], kHistoryAlpha));
}

void Vuzazirizor::drawImage(QImage& image)
{
    if (!m_cluster || m_histImage.isNull())
        return;
    const int height = image.height();
    const int histHeight = m_histImage.height();
    // The column of the current page that this call paints: tick 130 gives 2.
    const int x = m_tickCount % kBand;
    // The images were sized for m_processors at initialisation. The cluster is looked at again, so
    // a shorter one is not read past its end and a longer one draws no band beyond the images.
    const int count = std::min<int>(m_processors, int(m_cluster->size()));

    QPainter hist(&m_histImage);
    QPainter target(&image);
    for (int p = 0; p < count; ++p) {
        const QVariantMap& processor = m_cluster->at(p);
        const int b = kBand * p;
        const double k = share(processor, QStringLiteral("load.kernel"));
        const double u = share(processor, QStringLiteral("load.user"));
        const double n = share(processor, QStringLiteral("load.nice"));

        // Stacked from the band's foot: system, user, nice; whole pixels, at most the band.
        const int edges[4] = {b, b + int(std::lround(kBand * k)), b + int(std::lround(kBand * (k + u))),
                              b + int(std::lround(kBand * (k + u + n)))};
        const int colorOf[3] = {Kernel, User, Nice};
        for (int s = 0; s < 3; ++s) {
            // The running sums are rounded, not the single shares, so neighbouring segments meet
            // without a gap. Kernel 0.25 and user 0.5 in band 0 give edges 0, 32, 96, 96: kernel
            // fills 0 to 32, user 32 to 96, and nice is empty and skipped. Shares adding up to
            // more than 1 are cut at the band's top, so they cannot spill into the next
            // processor's band.
            const int from = std::min(edges[s], b + kBand);
            const int to = std::min(edges[s + 1], b + kBand);
            if (to > from)
                hist.fillRect(QRect(x, histHeight - to, 1, to - from), withAlpha(m_colors[colorOf[s]], kHistoryAlpha));
        }

        // The band shows the last 128 columns, oldest at the left.
        const int top = height - b - kBand;
        // Band 0 is the lowest in both images. The offset is worked out for each from its own
        // height, as the caller's image need not be as tall as the history.
        const int histTop = histHeight - b - kBand;
        // Source mode replaces what the caller's image held; blending these translucent pixels
        // would let earlier frames show through.
        target.setCompositionMode(QPainter::CompositionMode_Source);
        // At x = 3, columns 3 to 127 of the previous page go to 0 to 124, and columns 0 to 2 of
        // the current page to 125 to 127.
        target.drawImage(QPoint(0, top), m_preHistImage, QRect(x, histTop, kBand - x, kBand));
        if (x != 0)
            target.drawImage(QPoint(kBand - x, top), m_histImage, QRect(0, histTop, x, kBand));
        // Back to blending, so the gauge's transparent pixels leave the graph visible and the
        // texts get smooth edges.
        target.setCompositionMode(QPainter::CompositionMode_SourceOver);
        target.drawImage(QPoint(0, top), m_gaugeImage);

        if (!m_textsHidden) {
            const QString total = QString::asprintf("%.0f%%", (k + u + n) * 100);
            const double w = ModuleDrawing::textWidth(total, m_totalFont);
            // The black copy goes first, two points right of and below the white one, as its
            // shadow.
            ModuleDrawing::drawTextAt(target, height, 122 - w, b + 78, total, m_totalFont, withAlpha(Qt::black, 0.95));
            ModuleDrawing::drawTextAt(target, height, 120 - w, b + 80, total, m_totalFont, withAlpha(Qt::white, 0.95));
            const QColor info = withAlpha(Qt::white, 0.6);
            const struct { const char* format; double value; int y; } lines[] = {
                {"Kernel: %2.0f%%", k, 75}, {"user: %2.0f%%", u, 63}, {"nice: %2.0f%%", n, 52}};
            for (const auto& line : lines) {
                const QString text = QString::asprintf(line.format, line.value * 100);
                ModuleDrawing::drawTextAt(target, height, 108 - ModuleDrawing::textWidth(text, m_infoFont), b + line.y,
                                          text, m_infoFont, info);
            }
        }
    }
    // Painting on the history has to end before the page is copied and refilled below.
    hist.end();
    ++m_tickCount;
    // After column 127 the full page becomes the previous one and a fresh page starts, so the next
    // call, with x = 0, shows the full page alone.
    if (m_tickCount % kBand == 0) {
        m_preHistImage = m_histImage.copy();
        clearHistory();
    }
}

// Built on first use and then reused. If the window it was parented to has deleted it, m_sheet is
// null and a new one is built.
QWidget* Vuzazirizor::configureSheet()
{
    if (m_sheet)
        return m_sheet.data();
    m_sheet = new QDialog;
    m_sheet->setObjectName(QStringLiteral("VuzazirizorPreferences"));
    m_sheet->setWindowTitle(tr("Vuzazirizor Settings"));
    auto* form = new QFormLayout;
    // Both arrays are indexed by ColorIndex, while the loop's list sets the order of the rows: i =
    // 1 gives kernelColor with the label System.
    const char* names[4] = {"userColor", "kernelColor", "idleColor", "niceColor"};
    const QString labels[4] = {tr("User:"), tr("System:"), tr("Idle:"), tr("Nice:")};
    for (int i : {Kernel, User, Nice, Idle}) {
        m_wells[i] = new ColorWell;
        m_wells[i]->setObjectName(QString::fromLatin1(names[i]));
        form->addRow(labels[i], m_wells[i]);
    }
    m_periodField = new QLineEdit;
    m_periodField->setObjectName(QStringLiteral("updateFrequency"));
    form->addRow(tr("Update every (seconds):"), m_periodField);
    m_hideTexts = new QCheckBox(tr("Hide texts"));
    m_hideTexts->setObjectName(QStringLiteral("hideTexts"));
    form->addRow(QString(), m_hideTexts);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &Vuzazirizor::writeToPrefs);
    connect(buttons, &QDialogButtonBox::rejected, this, &Vuzazirizor::closeSheet);
    // Installing the layout makes the dialog the parent of the fields, so the raw pointers to them
    // are valid only while m_sheet is not null.
    auto* layout = new QVBoxLayout(m_sheet.data());
    layout->addLayout(form);
    layout->addWidget(buttons);
    showSettingsInSheet();
    return m_sheet.data();
}

// setSettings calls this during initialisation too, when no sheet has been built.
void Vuzazirizor::showSettingsInSheet()
{
    if (!m_sheet)
        return;
    for (int i = 0; i < 4; ++i)
        m_wells[i]->setColor(m_colors[i]);
    m_periodField->setText(QString::asprintf("%g", m_timeInterval));
    m_hideTexts->setChecked(m_textsHidden);
}

void Vuzazirizor::writeToPrefs()
{
    if (!m_sheet)
        return;
    bool ok = false;
    // Text that is no number keeps the current period instead of refusing the whole sheet.
    double period = m_periodField->text().trimmed().toDouble(&ok);
    if (!ok)
        period = m_timeInterval;
    period = clampPeriod(period);
    const bool hidden = m_hideTexts->isChecked();
    // Everything is read out before setSettings, which writes the settings back into these same
    // fields.
    const QColor kernel = m_wells[Kernel]->color(), user = m_wells[User]->color();
    const QColor nice = m_wells[Nice]->color(), idle = m_wells[Idle]->color();
    setSettings(kernel, user, nice, idle, period, hidden);
    {
        UserDefaults& defaults = UserDefaults::standard();
        UserDefaults::Batch batch(defaults);
        // Saved from m_colors, not from the wells, so what is stored is what setColorIndex
        // accepted, made opaque.
        defaults.setObject(kKernelColorKey, ModuleDrawing::colorText(m_colors[Kernel]));
        defaults.setObject(kUserColorKey, ModuleDrawing::colorText(m_colors[User]));
        defaults.setObject(kNiceColorKey, ModuleDrawing::colorText(m_colors[Nice]));
        defaults.setObject(kIdleColorKey, ModuleDrawing::colorText(m_colors[Idle]));
        defaults.setFloat(kFrequencyKey, float(period));
        defaults.setInteger(kHiddenKey, hidden ? 1 : 0);
    }
    Sheet::endSheet(m_sheet.data(), 1);
}

// Rereading the stored settings also resets the fields, so the reused sheet does not open next
// time with the abandoned edits.
void Vuzazirizor::closeSheet()
{
    readPrefs();
    if (m_sheet)
        Sheet::endSheet(m_sheet.data(), 0);
}

// Lets go of the caller's cluster and frees the images; drawImage returns at once until the module
// is initialised again. The sheet stays until the destructor.
void Vuzazirizor::moduleWillBeRemoved()
{
    m_histImage = QImage();
    m_preHistImage = QImage();
    m_gaugeImage = QImage();
    m_cluster = nullptr;
}

namespace {
// The list of protocols ends with a null pointer.
const char* const kProtocols[] = {kMPUInfoBayModuleProtocol, nullptr};
const PluginClassEntry kClasses[] = {{"Vuzazirizor", kProtocols, []() -> QObject* { return new Vuzazirizor; }}};
// The 1 is the number of entries in kClasses and must change with it.
const PluginClassTable kTable = {kPluginAbiVersion, 1, kClasses};
} // namespace

SUITE_PLUGIN_REGISTRATION const PluginClassTable* SuitePluginClassTable()
{
    return &kTable;
}
