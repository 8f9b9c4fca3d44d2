#include "engine/TerminationSignals.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace corvane {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The write end of the pipe the handler reports to.
int signalPipeInput = -1;

// Only async-signal-safe calls here: the signal's number goes into the pipe.
extern "C" void reportSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipeInput, &number, 1);
    errno = saved;
}

[[noreturn]] void dieOf(int signalNumber)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::raise(signalNumber);
    ::_exit(128 + signalNumber);  // should the signal not end the process
}

}  // namespace

void cleanUpBeforeDyingOfTerminationSignals(std::function<void()> cleanUp)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    for (const int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    signalPipeInput = ends[1];

    // Goes with the application object.
    auto *notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, cleanUp = std::move(cleanUp)] {
        unsigned char number = 0;
        if (::read(int(notifier->socket()), &number, 1) != 1)
            return;
        notifier->setEnabled(false);
        if (cleanUp)
            cleanUp();
        dieOf(number);
    });

    struct sigaction action {};
    action.sa_handler = reportSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals) {
        // A signal set aside when the program started (SIGHUP under nohup,
        // SIGINT in a shell script's background job) stays set aside: the
        // user asked for the run to outlive it.
        struct sigaction atStart {};
        if (::sigaction(signalNumber, nullptr, &atStart) == 0 && atStart.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace corvane
