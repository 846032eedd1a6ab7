/*
 * Turns SIGTERM and SIGINT into a call of closeRequested on the Qt event loop. The handler only
 * writes one byte to a socket pair, and a QSocketNotifier on the other end reads it and calls the
 * callback.
 */
#include "ui/SignalShutdown.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fds[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_fds[0], &c, 1);
}
} // namespace

void InstallSignalShutdown(std::function<void()> closeRequested)
{
    // If the socket pair cannot be made, no handler is installed and both signals keep their
    // default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [closeRequested] {
        char c;
        [[maybe_unused]] const auto n = ::read(g_fds[1], &c, 1);
        if (closeRequested)
            closeRequested();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}
