#pragma once

#include <QString>

// The calculator's number mode. The values match the mode matrix tags minus one.
enum class modeType : int { dec = 0, hex = 1, oct = 2, bin = 3 };

// The mode of a number-mode matrix cell: tags 1 to 4; any other tag is decimal.
modeType modeForTag(int tag);

// Width of the binary entry being typed; binString pads to it.
void setDigits(int number);
int digits();

QString hexString(double number);
QString octString(double number);
QString binString(double number);

double hexDouble(const QString& string);
double octDouble(const QString& string);
double binDouble(const QString& string);

// Text of a number in a mode; a mode outside the four gives a null QString.
QString stringConvert(double number, modeType modeNum, bool sci);
// Number read from a text in a mode; a mode outside the four gives 0.
double numberConvert(const QString& string, modeType modeNum, bool sci);

// The last line of a tape text whose lines end with "\r".
QString lastLine(const QString& string);
