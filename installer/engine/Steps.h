#pragma once

#include "StepResult.h"

#include <functional>
#include <vector>

/** A change as a list of steps, each with what takes it back, built first and then run: the one
    place where a failed change is undone. The runner does the steps in order; at the first that
    fails it undoes that one (what it did before it failed) and those done before it, the last
    first, and answers that failure. So an undo takes back whatever part of its step was done,
    and a step with no undo leaves nothing to take back (it only looks, or what it did is for
    keeps).
*/
namespace Steps
{
    struct Step
    {
        /** What it does, in a few words. */
        juce::String name;
        std::function<StepResult()> run;
        std::function<void()> undo {};
    };

    using List = std::vector<Step>;

    /** Runs the list, undoing what was done when a step fails; ok when every step did. */
    StepResult run (const List&);

    /** The steps' names, in the order they run: what a list will do, read without running it. */
    juce::StringArray names (const List&);
}
