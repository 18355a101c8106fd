#pragma once

#include "NumberText.h"

// What the keypad asks of the number list: show itself in the current mode, element-wise
// operations, the random fill and the statistics.
class NumberList {
public:
    virtual ~NumberList() = default;

    virtual void updateMode(modeType mode, bool scientific) = 0;

    virtual void addList(double value) = 0;
    virtual void subtractList(double value) = 0;
    virtual void multiplyList(double value) = 0;
    virtual void divideList(double value) = 0;
    virtual void cmList(double value) = 0;
    virtual void prList(double value) = 0;
    virtual void pwrList(double value) = 0;
    virtual void rtList(double value) = 0;
    virtual void logaList(double value) = 0;
    virtual void bandList(double value) = 0;
    virtual void borList(double value) = 0;
    virtual void bxorList(double value) = 0;
    virtual void bnotList(double value) = 0;

    virtual void absList() = 0;
    virtual void factorialList() = 0;
    virtual void lnList() = 0;
    virtual void logList() = 0;
    virtual void sqrList() = 0;
    virtual void sqrtList() = 0;
    virtual void roundList() = 0;
    virtual void bleftList() = 0;
    virtual void brightList() = 0;

    virtual void sinListHyp(bool hyperbolic, bool inverse) = 0;
    virtual void cosListHyp(bool hyperbolic, bool inverse) = 0;
    virtual void tanListHyp(bool hyperbolic, bool inverse) = 0;
    virtual void cscListHyp(bool hyperbolic, bool inverse) = 0;
    virtual void secListHyp(bool hyperbolic, bool inverse) = 0;
    virtual void cotListHyp(bool hyperbolic, bool inverse) = 0;

    // False when the list refused the fill (it has written why on the tape).
    virtual bool randoms(double count) = 0;

    virtual double getAvg() = 0;
    virtual double getMedian() = 0;
    virtual double getListMode() = 0;
    virtual double getVar() = 0;
    virtual double getDev() = 0;
    virtual void std() = 0;
    virtual double getN() = 0;
    virtual double getProd() = 0;
    virtual double getSum() = 0;
};
