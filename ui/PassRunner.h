#pragma once

#include "InstallPass.h"

#include <juce_events/juce_events.h>

/** One pass on a thread of its own, so that the window goes on painting and answering the
    system however long the pass takes. The outcome comes back on the message thread.
*/
class PassRunner : private juce::Thread,
                   private juce::AsyncUpdater
{
public:
    using Finished = std::function<void (const InstallPass::Outcome&)>;

    /** Starts the pass. finished is called on the message thread once it has ended, and may
        delete this runner.
    */
    PassRunner (InstallSession, InstallPass::Request, juce::String productName, Finished finished);

    /** Stops the pass at its next entry and waits for it: nothing is left half-written. */
    ~PassRunner() override;

    /** How far the pass has got; and where to ask it to stop. */
    PassProgress progress;

private:
    void run() override;
    void handleAsyncUpdate() override;

    const InstallSession session;
    InstallPass::Request request;
    const juce::String productName;
    Finished finished;
    InstallPass::Outcome outcome;

    JUCE_DECLARE_NON_COPYABLE (PassRunner)
};
