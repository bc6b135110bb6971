#pragma once

#include "FormatOutcome.h"

/** How one step of changing a bundle ended: ok, or failed with a kind (what a deployment tool,
    the exit code and the JSON act on) and the words a user reads. The kind is decided where the
    failure is met, from the system's report or the rule that was broken, and travels unchanged
    to the outcome; nothing above has to guess it from the words.
*/
class StepResult
{
public:
    static StepResult ok()  { return {}; }
    static StepResult fail (FailureKind kind, const juce::String& words)
    {
        jassert (kind != FailureKind::none);
        return { kind, words };
    }

    /** A result of a layer that knows no kinds: its failure is of the kind given. */
    static StepResult of (const juce::Result& result, FailureKind kindIfFailed)
    {
        return result.wasOk() ? ok() : fail (kindIfFailed, result.getErrorMessage());
    }

    bool wasOk() const noexcept     { return failure == FailureKind::none; }
    bool failed() const noexcept    { return ! wasOk(); }
    operator bool() const noexcept           { return wasOk(); }

    FailureKind kind() const noexcept                   { return failure; }
    const juce::String& getErrorMessage() const noexcept { return words; }

private:
    StepResult() = default;
    StepResult (FailureKind k, const juce::String& w) : failure (k), words (w) {}

    FailureKind failure = FailureKind::none;
    juce::String words;
};
