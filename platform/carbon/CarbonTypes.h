#pragma once

#include <QString>

#include <cstdint>

// Status codes and four-character codes as the Carbon docklings know them.
namespace carbon {

using Status = int32_t;
using FourCC = uint32_t;

constexpr Status kNoErr = 0;
constexpr Status kParamErr = -50;
constexpr Status kFileNotFoundErr = -43;
constexpr Status kMemFullErr = -108;
constexpr Status kNoInternetConfigErr = -669;
constexpr Status kUrlNotLaunchedErr = -673;
constexpr Status kInvalidIconErr = -2580;
constexpr Status kControlNotFoundErr = -5606;
constexpr Status kEventNotHandledErr = -9874;
constexpr Status kWindowServerIllegalArgument = 1001;

// 'logo' as fourCC("logo"): the first character in the high byte.
constexpr FourCC fourCC(const char (&code)[5])
{
    return (FourCC(uint8_t(code[0])) << 24) | (FourCC(uint8_t(code[1])) << 16) | (FourCC(uint8_t(code[2])) << 8)
           | FourCC(uint8_t(code[3]));
}

constexpr FourCC kUnknownCreator = fourCC("????");

// The four characters, high byte first; bytes outside printable ASCII show as '?'.
QString fourCCText(FourCC code);
// The code of up to four characters' bytes (Latin-1), zero-padded on the right.
FourCC fourCCFromText(const QString& text);

} // namespace carbon
