#include "ListPanel.h"

#include "CommandGatherer.h"
#include "ListManager.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ListPanel::ListPanel(CommandGatherer* engine, TapeManager* tape, RadioMatrix* modeMatrix, QCheckBox* scientific,
                     QLineEdit* display, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_list(new ListManager(this)), m_table(new QTableView(this))
{
    m_table->setObjectName(QStringLiteral("numberList"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setToolTip(tr("Click a column, then Sort"));

    ListManagerOutlets outlets;
    outlets.list = m_table;
    outlets.textBox = display;
    outlets.commandGatherer = engine;
    outlets.tape = tape;
    outlets.numMode = modeMatrix;
    outlets.sci = scientific;
    m_list->setOutlets(outlets);
    m_table->setColumnWidth(ListManager::NumColumn, 44);

    if (engine) {
        CommandGathererOutlets engineOutlets = engine->outlets();
        engineOutlets.list = m_list;
        engine->setOutlets(engineOutlets);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_table, 1);

    auto addButton = [this](QGridLayout* grid, const QString& title, int row, int column, auto receiver, auto action) {
        auto* button = new QPushButton(title, this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(30);
        grid->addWidget(button, row, column);
        if (receiver)
            connect(button, &QPushButton::clicked, receiver, action);
        m_buttons.insert(title, button);
    };

    auto* listButtons = new QGridLayout;
    listButtons->setSpacing(2);
    addButton(listButtons, tr("Add"), 0, 0, m_list, &ListManager::addFromTextBox);
    addButton(listButtons, tr("Recall"), 0, 1, m_list, &ListManager::putInTextBox);
    addButton(listButtons, tr("Delete"), 0, 2, m_list, &ListManager::deleteItem);
    addButton(listButtons, tr("Clear"), 0, 3, m_list, &ListManager::clear);
    addButton(listButtons, tr("Sort"), 1, 0, m_list, &ListManager::sortSelectedColumn);
    addButton(listButtons, tr("Print\u2026"), 1, 1, m_list, &ListManager::print);
    addButton(listButtons, tr("Save\u2026"), 1, 2, m_list, &ListManager::save);
    m_buttons.value(tr("Add"))->setToolTip(tr("Add the displayed number to the list"));
    m_buttons.value(tr("Recall"))->setToolTip(tr("Put the selected number into the display"));
    m_buttons.value(tr("Sort"))->setToolTip(tr("Sort by the column whose header was clicked"));
    layout->addLayout(listButtons);

    // The keypad engine's statistics keys: they clear, ask the list and show the result.
    auto* statistics = new QGridLayout;
    statistics->setSpacing(2);
    static const struct {
        const char* title;
        void (CommandGatherer::*action)();
    } keys[] = {
        {"Mean", &CommandGatherer::listMean}, {"Median", &CommandGatherer::listMedian},
        {"Mode", &CommandGatherer::listMode}, {"Var", &CommandGatherer::listVar},
        {"Dev", &CommandGatherer::listDev},   {"Std", &CommandGatherer::listStd},
        {"N", &CommandGatherer::listN},       {"Prod", &CommandGatherer::listProd},
        {"Sum", &CommandGatherer::listSum},
    };
    for (int i = 0; i < int(std::size(keys)); ++i)
        addButton(statistics, QString::fromLatin1(keys[i].title), i / 3, i % 3, engine, keys[i].action);
    layout->addLayout(statistics);
}

ListPanel::~ListPanel()
{
    // The engine outlives the drawer in some layouts; it must not call a list that is gone.
    if (m_engine && m_engine->outlets().list == m_list) {
        CommandGathererOutlets engineOutlets = m_engine->outlets();
        engineOutlets.list = nullptr;
        m_engine->setOutlets(engineOutlets);
    }
}
