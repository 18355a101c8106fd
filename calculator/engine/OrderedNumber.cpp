/*
 * Makes list items, writes an item's text in the mode it was made with, and compares two items by
 * reference number or by value.
 */
#include "OrderedNumber.h"

#include "CNumberFormat.h"

OrderedNumber::OrderedNumber(double value, int reference, modeType mode, bool sci)
    : m_number(value), m_reference(reference), m_numMode(std::uint8_t(mode)), m_sci(sci)
{
}

QString OrderedNumber::string() const
{
    switch (numMode()) {
    case modeType::dec: return m_sci ? CNumberFormat::e(m_number) : CNumberFormat::g(m_number);
    case modeType::hex: return hexString(m_number);
    case modeType::oct: return octString(m_number);
    case modeType::bin: return binString(m_number);
    }
    // Reached only when the stored mode is none of the four named ones.
    return CNumberFormat::f(m_number);
}

int OrderedNumber::compareItemRefs(const OrderedNumber& other) const
{
    // Comparing instead of subtracting keeps references far apart from overflowing an int.
    if (other.m_reference > m_reference)
        return -1;
    if (other.m_reference < m_reference)
        return 1;
    return 0;
}

int OrderedNumber::compareNumbers(const OrderedNumber& other) const
{
    if (other.m_number > m_number)
        return -1;
    if (other.m_number < m_number)
        return 1;
    return 0;
}
