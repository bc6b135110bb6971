#include "PassRunner.h"

PassRunner::PassRunner (InstallSession s, InstallPass::Request r, juce::String name, Finished f)
    : juce::Thread ("install pass"), session (std::move (s)), request (std::move (r)), productName (std::move (name)),
      finished (std::move (f))
{
    request.progress = &progress;
    startThread();
}

PassRunner::~PassRunner()
{
    progress.requestStop();
    stopThread (-1);
    cancelPendingUpdate();
}

void PassRunner::run()
{
    outcome = InstallPass::run (session, request, productName);
    triggerAsyncUpdate();
}

void PassRunner::handleAsyncUpdate()
{
    // The callback may delete this runner: nothing of it is touched afterwards.
    const auto whenFinished = finished;
    const auto ended = outcome;
    whenFinished (ended);
}
