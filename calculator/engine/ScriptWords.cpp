/*
 * Translates a statement's word into the code the interpreter switches on, through one hash table
 * looked up after case folding. A word absent from the table gives Unknown, and it is left to the
 * caller to react.
 */
#include "ScriptWords.h"

#include <QHash>

namespace ScriptWords {

Code code(const QString& word)
{
    // Built on the first call and kept for later ones. Only the argument is folded, so a key
    // entered here with a capital letter would never match. Words may share a code, as root and rt
    // do.
    static const QHash<QString, Code> table = {
        {"else", Else}, {"endif", EndIf},
        {"set", Set}, {"display", Display}, {"loop", LoopWord}, {"endloop", EndLoop}, {"if", If},
        {"mode", Mode}, {"increment", Increment}, {"copy", Copy}, {"random", Random}, {"round", Round},
        {"add", Add}, {"subtract", Subtract}, {"mult", Mult}, {"divide", Divide}, {"log", Log}, {"cm", Cm},
        {"ee", Ee}, {"pr", Pr}, {"pwr", Pwr}, {"root", Root}, {"rt", Root}, {"abs", Abs},
        {"factorial", Factorial}, {"ln", Ln}, {"square", Square}, {"sqrt", Sqrt}, {"band", Band},
        {"bor", Bor}, {"bxor", Bxor}, {"bnot", Bnot}, {"bleft", Bleft}, {"bright", Bright},
        {"sin", Sin}, {"cos", Cos}, {"tan", Tan}, {"csc", Csc}, {"sec", Sec}, {"cot", Cot},
        {"asin", Asin}, {"acos", Acos}, {"atan", Atan}, {"acsc", Acsc}, {"asec", Asec}, {"acot", Acot},
        {"asinhop", Asinh}, {"acosh", Acosh}, {"atanh", Atanh}, {"acsch", Acsch}, {"asech", Asech},
        {"acoth", Acoth}, {"sinh", Sinh}, {"cosh", Cosh}, {"tanh", Tanh}, {"csch", Csch}, {"sech", Sech},
        {"coth", Coth}, {"deviation", Deviation}, {"mean", Mean}, {"median", Median},
        {"normalize", Normalize}, {"length", Length}, {"product", Product}, {"sum", Sum},
        {"variance", Variance},
    };
    return table.value(word.toCaseFolded(), Unknown);
}

} // namespace ScriptWords
