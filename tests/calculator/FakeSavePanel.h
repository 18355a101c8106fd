#pragma once

#include "SavePanel.h"

// Answers the save panel at once with a set path, or as a cancel when none is set.
class FakeSavePanel final : public SavePanel {
public:
    std::optional<QString> answer;
    int runs = 0;
    QWidget* lastParent = nullptr;
    QString lastFileType;

    std::optional<QString> runModal(QWidget* parent, const QString& requiredFileType) override
    {
        ++runs;
        lastParent = parent;
        lastFileType = requiredFileType;
        return answer;
    }
};
