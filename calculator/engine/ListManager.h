#pragma once

#include "NumberList.h"
#include "NumberText.h"
#include "OrderedNumber.h"

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <vector>

class CommandGatherer;
class TapeManager;

// The calculator's number list: the table model behind the list view, the list window's
// actions, the statistics and the element-wise operations the keypad sends in list mode.
// Results go to the tape as lines; a line is only made while a tape is connected.
class ListManager : public QAbstractTableModel, public NumberList {
    Q_OBJECT
public:
    enum Column { NumColumn = 0, ValColumn = 1 };
    // Longest list a position or a random fill may grow it to; larger requests are refused.
    static constexpr qint64 kMaxItems = 1000000;

    explicit ListManager(QObject* parent = nullptr);
    ~ListManager() override;

    // The keypad engine (its display is what Add adds) and the tape; either may be missing.
    void setCommandGatherer(CommandGatherer* engine) { m_engine = engine; }
    CommandGatherer* commandGatherer() const { return m_engine; }
    void setTape(TapeManager* tape) { m_tape = tape; }
    TapeManager* tape() const { return m_tape; }

    modeType getMode() const { return m_mode; }
    bool isScientific() const { return m_sci; }
    int count() const { return int(m_records.size()); }
    const std::vector<OrderedNumber>& records() const { return m_records; }
    // The value at an index; 0 for an index outside the list.
    double item(qint64 index) const;
    // Sets the value at an index, filling any gap with zeros; a negative index does nothing.
    void set(qint64 index, double value);

    // Ascending by reference (NumColumn) or by value (ValColumn); false for any other column.
    bool sortByColumn(int column);
    // What a save writes: reference, tab and text of each item, joined by "\r".
    QString listText() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void updateMode(modeType mode, bool scientific) override;

    void addList(double value) override;
    void subtractList(double value) override;
    void multiplyList(double value) override;
    void divideList(double value) override;
    void cmList(double value) override;
    void prList(double value) override;
    void pwrList(double value) override;
    void rtList(double value) override;
    void logaList(double value) override;
    void bandList(double value) override;
    void borList(double value) override;
    void bxorList(double value) override;
    void bnotList(double value) override;

    void absList() override;
    void factorialList() override;
    void lnList() override;
    void logList() override;
    void sqrList() override;
    void sqrtList() override;
    void roundList() override;
    void bleftList() override;
    void brightList() override;

    void sinListHyp(bool hyperbolic, bool inverse) override;
    void cosListHyp(bool hyperbolic, bool inverse) override;
    void tanListHyp(bool hyperbolic, bool inverse) override;
    void cscListHyp(bool hyperbolic, bool inverse) override;
    void secListHyp(bool hyperbolic, bool inverse) override;
    void cotListHyp(bool hyperbolic, bool inverse) override;

    bool randoms(double count) override;

    double getAvg() override;
    double getMedian() override;
    double getListMode() override;
    double getVar() override;
    double getDev() override;
    void std() override;
    double getN() override;
    double getProd() override;
    double getSum() override;

public slots:
    // The list window's buttons; a row outside the list does nothing.
    void addFromTextBox();
    void putInTextBox(int row);
    void deleteItem(int row);
    void clear();

private:
    struct TrigFamily;

    bool sciOn() const { return m_sci; }
    bool tapeListens() const { return m_tape != nullptr; }
    OrderedNumber makeItem(double value, int reference) const;
    void tape(const QString& text);
    // The items' texts joined by ", ", added to a line.
    void appendItems(QString& line) const;
    // An empty tape line starting with the title, with room for `lists` lists of the items.
    QString lineFor(const QString& title, qsizetype lists) const;
    void statisticLine(const QString& title, double result);
    void reloadAll();
    template <typename F> void applyToEach(QString line, F function);
    template <typename F> void valueOperation(const QString& first, double value, const QString& second, F function);
    void trigOperation(const TrigFamily& family, bool hyperbolic, bool inverse);

    CommandGatherer* m_engine = nullptr;
    TapeManager* m_tape = nullptr;
    modeType m_mode = modeType::dec;
    bool m_sci = false;
    std::vector<OrderedNumber> m_records;
};
