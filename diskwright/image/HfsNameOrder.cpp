#include "HfsNameOrder.h"

#include <algorithm>

namespace HfsNameOrder {

namespace {

// The weight of each Mac OS Roman byte in the catalog, read back from volumes that hfsutils made:
// bytes of one weight are one letter there. NUL and ":" never occur in a name; they keep places of
// their own.
constexpr unsigned char kWeight[256] = {
      0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15,  // 0x00
     16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  // 0x10
     32,  33,  34,  39,  40,  41,  42,  43,  46,  47,  48,  49,  50,  51,  52,  53,  // 0x20
     54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  // 0x30
     70,  71,  81,  82,  84,  85,  90,  91,  92,  93,  98,  99, 100, 101, 102, 104,  // 0x40
    113, 114, 115, 116, 118, 119, 124, 125, 126, 127, 129, 130, 131, 132, 133, 134,  // 0x50
     77,  71,  81,  82,  84,  85,  90,  91,  92,  93,  98,  99, 100, 101, 102, 104,  // 0x60
    113, 114, 115, 116, 118, 119, 124, 125, 126, 127, 129, 135, 136, 137, 138, 139,  // 0x70
     73,  75,  83,  86, 103, 105, 120,  78,  72,  79,  73,  74,  75,  83,  86,  87,  // 0x80
     88,  89,  94,  95,  96,  97, 103, 109, 110, 111, 105, 106, 121, 122, 123, 120,  // 0x90
    140, 141, 142, 143, 144, 145, 146, 117, 147, 148, 149, 150, 151, 152,  76, 107,  // 0xA0
    153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163,  80, 112, 164,  76, 107,  // 0xB0
    165, 166, 167, 168, 169, 170, 171,  37,  38, 172,  32,  72,  74, 106, 108, 108,  // 0xC0
    173, 174,  35,  36,  44,  45, 175, 176, 128, 177, 178, 179, 180, 181, 182, 183,  // 0xD0
    184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199,  // 0xE0
    200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215,  // 0xF0
};

} // namespace

int compare(const QByteArray& a, const QByteArray& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int diff = int(kWeight[static_cast<unsigned char>(a.at(i))]) - int(kWeight[static_cast<unsigned char>(b.at(i))]);
        if (diff != 0)
            return diff;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool same(const QByteArray& a, const QByteArray& b)
{
    return compare(a, b) == 0;
}

QByteArray key(const QByteArray& name)
{
    QByteArray weights(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        weights[i] = char(kWeight[static_cast<unsigned char>(name.at(i))]);
    return weights;
}

} // namespace HfsNameOrder
