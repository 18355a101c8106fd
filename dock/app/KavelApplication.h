#pragma once

// KavelDock's start: the application, the controller, the hand-over to a KavelDock already
// running, the files given, then the event loop. The program's main and the start benchmark
// run this same code.
namespace KavelApplication {

int run(int argc, char** argv);

} // namespace KavelApplication
