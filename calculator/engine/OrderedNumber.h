#pragma once

#include "NumberText.h"

#include <QString>
#include <cstdint>

// One item of the number list: a value, its reference number and the mode it shows itself in.
// Never changed once made; a changed row gets a new item.
class OrderedNumber {
public:
    OrderedNumber(double value, int reference, modeType mode, bool sci);

    int refNumber() const { return m_reference; }
    double numberValue() const { return m_number; }
    modeType numMode() const { return modeType(m_numMode); }
    bool sci() const { return m_sci; }

    // The item's text in its own mode: "%e" or "%g" in decimal, base digits otherwise.
    QString string() const;

    // -1 when the other item comes after this one, 1 when before, 0 when neither.
    // Values of which neither is greater (equal, or a NaN on either side) count as the same.
    int compareItemRefs(const OrderedNumber& other) const;
    int compareNumbers(const OrderedNumber& other) const;

private:
    // 16 bytes, so that a long list is as little memory as its statistics have to read.
    double m_number;
    int m_reference;
    std::uint8_t m_numMode;
    bool m_sci;
};

static_assert(sizeof(OrderedNumber) == 16);
