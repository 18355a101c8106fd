#pragma once

// Factorial product, bit operations on binary texts, and the rounded function wrappers.

double fac(double number);

// Combinations and permutations of a things taken b at a time, from the factorial above (so
// negative and fractional operands give what fac gives them). More taken than there are (b > a)
// has no arrangement: 0.
double combination(double a, double b);
double permutation(double a, double b);

double bandOp(double number, double number2);
double borOp(double number, double number2);
double bxorOp(double number, double number2);
double bnotOp(double number, double number2);

double bleftOp(double number);
double brightOp(double number);

// round(f(x) * 1e11) / 1e11
double roundTo11(double value);

double sinOp(double number);
double cosOp(double number);
double tanOp(double number);
double sinhOp(double number);
double coshOp(double number);
double tanhOp(double number);
double asinOp(double number);
double acosOp(double number);
double atanOp(double number);
double asinhOp(double number);
double acoshOp(double number);
double atanhOp(double number);
