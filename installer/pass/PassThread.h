#pragma once

#include "InstallPass.h"

#include <functional>
#include <thread>

/** One pass on a thread of its own, so that a front end goes on answering (the window painting,
    the command line showing progress) however long the pass takes. The window runs every pass
    through it; the command line, the passes that show a progress line.
*/
class PassThread
{
public:
    /** Told once the pass has ended, on the pass's own thread; outcome() is ready by then. */
    using Ended = std::function<void()>;

    /** Starts the pass. */
    PassThread (InstallSession, InstallPass::Request, Ended ended = {});

    /** Asks the pass to stop at its next entry and waits for it: nothing is left half-written. */
    ~PassThread();

    /** How far the pass has got; and where to ask it to stop. */
    PassProgress progress;

    /** Waits up to milliseconds for the pass to end; true once it has. */
    bool waitForEnd (int milliseconds);

    /** What became of the pass: only once it has ended. */
    const InstallPass::Outcome& outcome() const;

private:
    const InstallSession session;
    InstallPass::Request request;
    const Ended ended;
    InstallPass::Outcome result;
    juce::WaitableEvent endedEvent { true };
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (PassThread)
};
