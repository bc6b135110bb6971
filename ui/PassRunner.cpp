#include "PassRunner.h"

PassRunner::PassRunner (InstallSession session, InstallPass::Request request, Finished f)
    : finished (std::move (f)),
      pass (std::make_unique<PassThread> (std::move (session), std::move (request), [this] { triggerAsyncUpdate(); })),
      progress (pass->progress)
{
}

PassRunner::~PassRunner()
{
    pass = nullptr;         // once it has stopped, nothing can ask for the update
    cancelPendingUpdate();
}

void PassRunner::handleAsyncUpdate()
{
    // The callback may delete this runner: nothing of it is touched afterwards.
    const auto whenFinished = finished;
    const auto ended = pass->outcome();
    whenFinished (ended);
}
