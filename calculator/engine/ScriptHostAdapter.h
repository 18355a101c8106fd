#pragma once

#include "ScriptHost.h"

#include <QPointer>
#include <functional>

class CommandGatherer;
class ScriptConstants;
class ScriptList;

// Connects a script to the real keypad engine. The list's statistics go through the engine's
// own list outlet; its items, and the constants, through the interfaces given here. Whatever is
// not connected reads as empty (no items, constants 0) and ignores writes.
class ScriptHostAdapter final : public ScriptHost {
public:
    using Output = std::function<void(const QString& text)>;

    ScriptHostAdapter(CommandGatherer* engine, ScriptList* list, ScriptConstants* constants, Output output);
    ~ScriptHostAdapter() override;

    double getValue() override;
    void setValue(double value) override;
    void setStoredValue(double value) override;
    void newEntry() override;
    bool deg() override;
    modeType getMode() override;

    int listCount() override;
    double listItem(int index) override;
    void setListItem(int index, double value) override;
    double listStatistic(ScriptStatistic statistic) override;
    void normalizeList() override;

    double constant(const QString& name) override;

    void insertOutput(const QString& text) override;
    void showProgress() override;

private:
    QPointer<CommandGatherer> m_engine;
    ScriptList* m_list;
    ScriptConstants* m_constants;
    Output m_output;
};
