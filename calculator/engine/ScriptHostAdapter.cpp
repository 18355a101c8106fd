/*
 * Forwards what a running script asks for to the keypad engine, the number list, the constants
 * table or the output function. A value set by a script is handed to the engine to be shown later,
 * so setValue() relies on a showProgress() after it, and the destructor makes the last such call.
 * List items and list statistics take separate routes, the first through the list pointer and the
 * second through the engine.
 */
#include "ScriptHostAdapter.h"

#include "CommandGatherer.h"
#include "NumberList.h"
#include "ScriptConstants.h"
#include "ScriptList.h"

// The list and the constants table are plain pointers that must outlive the adapter; the engine
// sits in a QPointer, which turns null when the engine is destroyed.
ScriptHostAdapter::ScriptHostAdapter(CommandGatherer* engine, ScriptList* list, ScriptConstants* constants,
                                     Output output)
    : m_engine(engine)
    , m_list(list)
    , m_constants(constants)
    , m_output(std::move(output))
{
}

ScriptHostAdapter::~ScriptHostAdapter()
{
    showProgress();
}

double ScriptHostAdapter::getValue()
{
    return m_engine ? m_engine->getValue() : 0.0;
}

void ScriptHostAdapter::setValue(double value)
{
    if (m_engine)
        m_engine->setValueLater(value);
}

void ScriptHostAdapter::setStoredValue(double value)
{
    if (m_engine)
        m_engine->setStoredValue(value);
}

void ScriptHostAdapter::newEntry()
{
    if (m_engine)
        m_engine->newEntry();
}

bool ScriptHostAdapter::deg()
{
    return m_engine && m_engine->deg();
}

modeType ScriptHostAdapter::getMode()
{
    return m_engine ? m_engine->getMode() : modeType::dec;
}

int ScriptHostAdapter::listCount()
{
    return m_list ? m_list->count() : 0;
}

double ScriptHostAdapter::listItem(int index)
{
    // An index outside the list reads 0: with 3 items, listItem(3) gives 0.0 without reaching
    // item().
    return m_list && index >= 0 && index < m_list->count() ? m_list->item(index) : 0.0;
}

void ScriptHostAdapter::setListItem(int index, double value)
{
    if (m_list && index >= 0)
        m_list->set(index, value);
}

double ScriptHostAdapter::listStatistic(ScriptStatistic statistic)
{
    NumberList* list = m_engine ? m_engine->list() : nullptr;
    if (!list)
        return 0.0;
    switch (statistic) {
    case ScriptStatistic::deviation: return list->getDev();
    case ScriptStatistic::mean: return list->getAvg();
    case ScriptStatistic::median: return list->getMedian();
    case ScriptStatistic::length: return list->getN();
    case ScriptStatistic::product: return list->getProd();
    case ScriptStatistic::sum: return list->getSum();
    case ScriptStatistic::variance: return list->getVar();
    }
    return 0.0;
}

void ScriptHostAdapter::normalizeList()
{
    if (NumberList* list = m_engine ? m_engine->list() : nullptr)
        list->std();
}

double ScriptHostAdapter::constant(const QString& name)
{
    return m_constants ? m_constants->constant(name) : 0.0;
}

void ScriptHostAdapter::insertOutput(const QString& text)
{
    if (m_output)
        m_output(text);
}

void ScriptHostAdapter::showProgress()
{
    if (m_engine)
        m_engine->showDisplay();
}
