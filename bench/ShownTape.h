#pragma once

#include "TapeManager.h"
#include "TapeTextView.h"
#include "TapeView.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

// The tape window as the drawer shows it: the text view and the message field, on screen
// (offscreen platform), over an empty tape.
struct ShownTape {
    QWidget window;
    TapeTextView* tapeView = new TapeTextView(&window);
    QLineEdit* message = new QLineEdit(&window);
    TapeManager tape;
    TapeView view{&tape, tapeView, &window, message};

    ShownTape()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tapeView);
        layout->addWidget(message);
        window.resize(260, 400);
        window.show();
    }
};
