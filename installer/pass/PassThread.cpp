/*
 * Runs one pass on a worker thread that stores the outcome, then signals the end, then calls the
 * callback, so whoever is told can already read the result.
 */
#include "PassThread.h"

PassThread::PassThread (InstallSession s, InstallPass::Request r, Ended e)
    : session (std::move (s)), request (std::move (r)), ended (std::move (e))
{
    // Set before the thread starts, because the thread reads the request.
    request.progress = &progress;
    worker = std::thread ([this]
    {
        result = InstallPass::run (session, request);
        endedEvent.signal();
        if (ended)
            ended();
    });
}

PassThread::~PassThread()
{
    // Without the stop request the join would last for the rest of the pass. The callback must not
    // destroy this object, as the thread would then join itself.
    progress.requestStop();
    worker.join();
}

bool PassThread::waitForEnd (int milliseconds)
{
    return endedEvent.wait (milliseconds);
}

const InstallPass::Outcome& PassThread::outcome() const
{
    // The event is manual-reset, so this test does not use up the signal for later waiters.
    jassert (endedEvent.wait (0));
    return result;
}
