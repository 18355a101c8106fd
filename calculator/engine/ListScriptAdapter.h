#pragma once

#include "ListManager.h"
#include "ScriptList.h"

// The number list as scripts and list runs reach its items.
class ListScriptAdapter final : public ScriptList {
public:
    explicit ListScriptAdapter(ListManager* list) : m_list(list) {}
    int count() const override { return m_list->count(); }
    double item(int index) const override { return m_list->item(index); }
    void set(int index, double value) override { m_list->set(index, value); }

private:
    ListManager* m_list;
};
