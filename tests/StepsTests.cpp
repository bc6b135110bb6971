// The one runner that undoes a failed change.

#include "Steps.h"

#include <gtest/gtest.h>

TEST (Steps, AFailureUndoesItsStepAndThoseBeforeItTheLastFirst)
{
    struct Case { int failing; const char* done; };     // -1: none fails
    // The step that fails is itself undone, first of all: with 0, a has failed and "undo a" still
    // follows. A null undo is passed over, so with 2 the undoing starts at b.
    const Case cases[] = {
        { -1, "run a, run b, run c" },
        { 0,  "run a, undo a" },
        { 1,  "run a, run b, undo b, undo a" },
        { 2,  "run a, run b, run c, undo b, undo a" },    // c has no undo
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.failing);
        juce::StringArray done;
        const auto step = [&] (const juce::String& name, int index, bool undoable)
        {
            // The name and index are copied because step's parameters are gone when Steps::run
            // calls the action, while done and c outlive the run. The action records itself before
            // it reports failure, so a failing step still shows as run.
            return Steps::Step { name, [&done, &c, name, index]
                                 {
                                     done.add ("run " + name);
                                     return index == c.failing ? StepResult::fail (FailureKind::diskFull, name + " failed") : StepResult::ok();
                                 },
                                 undoable ? std::function<void()> ([&done, name] { done.add ("undo " + name); }) : nullptr };
        };
        const Steps::List steps { step ("a", 0, true), step ("b", 1, true), step ("c", 2, false) };
        const auto result = Steps::run (steps);
        EXPECT_EQ (done.joinIntoString (", "), c.done);
        EXPECT_EQ (result.wasOk(), c.failing < 0);
        if (c.failing >= 0)
        {
            EXPECT_EQ (result.kind(), FailureKind::diskFull);
            EXPECT_EQ (result.getErrorMessage(), juce::String::charToString ((juce::juce_wchar) ('a' + c.failing)) + " failed");
        }
    }
}
