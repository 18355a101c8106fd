// Statistics over the number list; each writes one tape line showing the list and its result.
#include "ListManager.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ascending; NaN goes last, since it compares with nothing and would break the sort's order.
bool ascending(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return a < b;
}

} // namespace

void ListManager::appendItems(QString& line) const
{
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (i)
            line += QStringLiteral(", ");
        line += m_records[i].string();
    }
}

QString ListManager::lineFor(const QString& title, qsizetype lists) const
{
    // Room for the items once (or twice), so that a long list's line is written into one buffer
    // rather than copied as it grows.
    QString line;
    line.reserve(title.size() + qsizetype(m_records.size()) * 14 * lists + 64);
    line += title;
    return line;
}

// One tape write per line: the tape echoes its last line after every write, which would cost
// the whole tape each time for a long list.
void ListManager::statisticLine(const QString& title, double result)
{
    if (!tapeListens())
        return;
    QString line = lineFor(title, 1);
    appendItems(line);
    line += QStringLiteral("} = ");
    line += stringConvert(result, getMode(), sciOn());
    line += QLatin1Char('\r');
    tape(line);
}

double ListManager::getAvg()
{
    double sum = 0.0;
    for (const OrderedNumber& number : m_records)
        sum += number.numberValue();
    const double result = sum / double(m_records.size());
    statisticLine(QStringLiteral("\rAverage of {"), result);
    return result;
}

double ListManager::getMedian()
{
    std::vector<double> values;
    values.reserve(m_records.size());
    for (const OrderedNumber& number : m_records)
        values.push_back(number.numberValue());
    // The upper of the two middle values for an even count.
    double result = kNaN;
    if (!values.empty()) {
        const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end(), ascending);
        result = *middle;
    }
    statisticLine(QStringLiteral("\rMedian of {"), result);
    return result;
}

double ListManager::getListMode()
{
    // Values beside their rows, sorted as a stable sort of the values would leave them: one
    // contiguous array, never the items themselves.
    struct Entry {
        double value;
        std::size_t row;
    };
    std::vector<Entry> sorted(m_records.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = {m_records[i].numberValue(), i};
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        if (ascending(a.value, b.value))
            return true;
        if (ascending(b.value, a.value))
            return false;
        return a.row < b.row;
    });

    int high = 1;
    int repeats = 1;
    std::vector<std::size_t> modes;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const double value = sorted[i].value;
        if (i > 0 && value == sorted[i - 1].value)
            ++repeats;
        else
            repeats = 1;
        if (repeats == high) {
            modes.push_back(sorted[i].row);
        } else if (repeats > high) {
            high = repeats;
            modes.clear();
            modes.push_back(sorted[i].row);
        }
    }

    if (tapeListens()) {
        QString line = lineFor(QStringLiteral("\rMode of {"), 1);
        appendItems(line);
        line += QStringLiteral("} = {");
        for (std::size_t i = 0; i < modes.size(); ++i) {
            if (i)
                line += QStringLiteral(", ");
            line += m_records[modes[i]].string();
        }
        line += QStringLiteral("}\r");
        tape(line);
    }
    return modes.empty() ? kNaN : m_records[modes.front()].numberValue();
}

namespace {

// The sum of squared distances from the mean.
double squaredDeviations(const std::vector<OrderedNumber>& records)
{
    double sum = 0.0;
    for (const OrderedNumber& number : records)
        sum += number.numberValue();
    const double mean = sum / double(records.size());
    double s = 0.0;
    for (const OrderedNumber& number : records)
        s += std::pow(number.numberValue() - mean, 2.0);
    return s;
}

} // namespace

double ListManager::getVar()
{
    const double n = double(m_records.size());
    // Population variance, beside the sample deviation below.
    const double result = n > 1 ? squaredDeviations(m_records) / n : 0.0;
    statisticLine(QStringLiteral("\rVarience of {"), result);
    return result;
}

double ListManager::getDev()
{
    const double n = double(m_records.size());
    const double result = n > 1 ? std::sqrt(squaredDeviations(m_records) / (n - 1)) : 0.0;
    statisticLine(QStringLiteral("\rStandard Deviation of {"), result);
    return result;
}

void ListManager::std()
{
    const bool writeLine = tapeListens();
    QString line;
    if (writeLine) {
        line = lineFor(QStringLiteral("\rNormalized {"), 2);
        appendItems(line);
        line += QStringLiteral("} = {");
    }
    double squares = 0.0;
    for (const OrderedNumber& number : m_records)
        squares += number.numberValue() * number.numberValue();
    const double length = std::sqrt(squares);
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const OrderedNumber& old = m_records[i];
        m_records[i] = makeItem(old.numberValue() / length, old.refNumber());
        if (writeLine) {
            if (i)
                line += QStringLiteral(", ");
            line += m_records[i].string();
        }
    }
    if (writeLine) {
        line += QStringLiteral("}\r");
        tape(line);
    }
    reloadAll();
}

double ListManager::getN()
{
    double squares = 0.0;
    for (const OrderedNumber& number : m_records)
        squares += number.numberValue() * number.numberValue();
    const double result = std::sqrt(squares);
    statisticLine(QStringLiteral("\rLength of Vector {"), result);
    return result;
}

double ListManager::getProd()
{
    double product = 1.0;
    for (const OrderedNumber& number : m_records)
        product *= number.numberValue();
    statisticLine(QStringLiteral("\rProduct of {"), product);
    return product;
}

double ListManager::getSum()
{
    double sum = 0.0;
    for (const OrderedNumber& number : m_records)
        sum += number.numberValue();
    statisticLine(QStringLiteral("\rSum of {"), sum);
    return sum;
}
