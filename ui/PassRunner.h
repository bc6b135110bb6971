#pragma once

#include "PassThread.h"

#include <juce_events/juce_events.h>

/** The window's pass: a PassThread whose outcome comes back on the message thread. */
class PassRunner : private juce::AsyncUpdater
{
public:
    using Finished = std::function<void (const InstallPass::Outcome&)>;

private:
    // Before progress, which refers into the pass.
    Finished finished;
    std::unique_ptr<PassThread> pass;

public:
    /** Starts the pass. finished is called on the message thread once it has ended, and may
        delete this runner.
    */
    PassRunner (InstallSession, InstallPass::Request, Finished finished);

    /** Stops the pass at its next entry and waits for it: nothing is left half-written. */
    ~PassRunner() override;

    /** How far the pass has got; and where to ask it to stop. */
    PassProgress& progress;

private:
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (PassRunner)
};
