#pragma once

#include "Formatters.h"

#include <QValidator>

// The formatters' keystroke rules as Qt validators: a refused text never reaches the field.
class SizeValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return IntegerFormatter::isPartialStringValid(input) ? Acceptable : Invalid;
    }
};

class NameValidator : public QValidator
{
public:
    NameValidator(int maxLength, QObject* parent) : QValidator(parent), m_maxLength(maxLength) {}
    State validate(QString& input, int&) const override
    {
        return NameFormatter::isPartialStringValid(input, m_maxLength) ? Acceptable : Invalid;
    }

private:
    int m_maxLength = 0;
};
