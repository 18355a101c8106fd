#pragma once

#include "FileOutput.h"

#include "NumberList.h"
#include "NumberText.h"
#include "OrderedNumber.h"

#include <QAbstractTableModel>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <vector>

class CommandGatherer;
class DocumentPrinter;
class QAbstractButton;
class QLineEdit;
class QTableView;
class QWidget;
class RadioMatrix;
class SavePanel;
class TapeManager;

// The controls and objects the number list works with; any of them may be missing.
struct ListManagerOutlets {
    QTableView* list = nullptr;             // shows the list; the manager makes itself its model
    QLineEdit* textBox = nullptr;           // the calculator's display
    CommandGatherer* commandGatherer = nullptr;
    TapeManager* tape = nullptr;
    RadioMatrix* numMode = nullptr;         // tags 1 dec, 2 hex, 3 oct, 4 bin
    QAbstractButton* sci = nullptr;         // scientific notation check box
};

// The calculator's number list: the table model behind the list view, its window actions,
// the statistics and the element-wise operations the keypad sends in list mode.
class ListManager : public QAbstractTableModel, public NumberList {
    Q_OBJECT
public:
    enum Column { NumColumn = 0, ValColumn = 1 };
    // Longest list a position or a random fill may grow it to; larger requests are refused.
    static constexpr qint64 kMaxItems = 1000000;

    explicit ListManager(QObject* parent = nullptr);
    ~ListManager() override;

    void setOutlets(const ListManagerOutlets& outlets);
    const ListManagerOutlets& outlets() const { return o; }

    // The panel and printer used by save and print; the real ones unless a test replaces them
    // (the caller keeps ownership; nullptr brings the real one back).
    void setSavePanel(SavePanel* panel);
    void setPrinter(DocumentPrinter* printer);
    using Alert = FileOutput::Alert;
    void setAlert(Alert alert);

    modeType getMode() const;
    int count() const { return int(m_records.size()); }
    const std::vector<OrderedNumber>& records() const { return m_records; }
    // The value at an index; 0 for an index outside the list.
    double item(qint64 index) const;
    // Sets the value at an index, filling any gap with zeros; a negative index does nothing.
    void set(qint64 index, double value);

    // The table's selected row, or -1; the selected column (NumColumn, ValColumn), or -1.
    int selectedRow() const;
    int selectedColumn() const { return m_selectedColumn; }
    // Ascending by reference (NumColumn) or by value (ValColumn); the header shows the column.
    void sortByColumn(int column);
    // What a save writes: reference, tab and text of each item, joined by "\r".
    QString listText() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void updateMode() override;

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

    void sinListHyp(const QAbstractButton* hyp, const QAbstractButton* inv) override;
    void cosListHyp(const QAbstractButton* hyp, const QAbstractButton* inv) override;
    void tanListHyp(const QAbstractButton* hyp, const QAbstractButton* inv) override;
    void cscListHyp(const QAbstractButton* hyp, const QAbstractButton* inv) override;
    void secListHyp(const QAbstractButton* hyp, const QAbstractButton* inv) override;
    void cotListHyp(const QAbstractButton* hyp, const QAbstractButton* inv) override;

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
    // The list window's buttons.
    void addFromTextBox();
    void putInTextBox();
    void deleteItem();
    void clear();
    void sortSelectedColumn();
    void print();
    void save();
    // A click on a column header selects that column (and no row).
    void selectColumn(int column);

private:
    struct TrigFamily;

    bool sciOn() const;
    OrderedNumber makeItem(double value, int reference) const;
    void tape(const QString& text);
    QString itemsText() const;
    void statisticLine(const QString& title, double result);
    void reloadAll();
    template <typename F> void applyToEach(QString line, F function);
    template <typename F> void valueOperation(const QString& first, double value, const QString& second, F function);
    void trigOperation(const TrigFamily& family, const QAbstractButton* hyp, const QAbstractButton* inv);
    void connectView();

    ListManagerOutlets o;
    std::vector<OrderedNumber> m_records;
    int m_selectedColumn = -1;
    std::vector<QMetaObject::Connection> m_viewConnections;
    FileOutput m_files;
};
