#pragma once

#include <QString>

// The words of the script language, as codes the interpreter switches on.
namespace ScriptWords {

enum Code {
    Unknown, Else, EndIf,
    Set, Display, LoopWord, EndLoop, If, Mode, Increment, Copy, Random, Round, Add, Subtract, Mult, Divide,
    Log, Cm, Ee, Pr, Pwr, Root, Abs, Factorial, Ln, Square, Sqrt, Band, Bor, Bxor, Bnot, Bleft, Bright,
    Sin, Cos, Tan, Csc, Sec, Cot, Asin, Acos, Atan, Acsc, Asec, Acot, Asinh, Acosh, Atanh, Acsch, Asech,
    Acoth, Sinh, Cosh, Tanh, Csch, Sech, Coth, Deviation, Mean, Median, Normalize, Length, Product, Sum,
    Variance
};

// The code of a statement word, whatever its case; Unknown for any other word.
Code code(const QString& word);

} // namespace ScriptWords
