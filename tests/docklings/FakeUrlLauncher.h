#pragma once

#include "UrlLauncher.h"

#include <QByteArrayList>

// Records the addresses instead of opening them; installed for its lifetime.
class FakeUrlLauncher : public carbon::UrlLauncher
{
public:
    FakeUrlLauncher() { install(this); }
    ~FakeUrlLauncher() override { restoreDefault(); }
    bool launch(const QByteArray& url) override
    {
        launched.append(url);
        return accept;
    }
    QByteArrayList launched;
    bool accept = true;
};
