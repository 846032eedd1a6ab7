#pragma once
// Turns SIGTERM and SIGINT into an orderly close of the main window (settings and window
// positions are saved, the demo back end stops) instead of an abrupt end.

#include <functional>

// Installs the handlers; closeRequested runs on the event loop when a signal arrives.
void InstallSignalShutdown(std::function<void()> closeRequested);
