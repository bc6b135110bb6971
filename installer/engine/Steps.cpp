#include "Steps.h"

StepResult Steps::run (const List& steps)
{
    for (size_t i = 0; i < steps.size(); ++i)
    {
        if (auto result = steps[i].run(); result.failed())
        {
            // The failed step's undo takes back what it did before it failed, then the others'.
            for (auto done = i + 1; done-- > 0;)
                if (steps[done].undo != nullptr)
                    steps[done].undo();
            return result;
        }
    }
    return StepResult::ok();
}

juce::StringArray Steps::names (const List& steps)
{
    juce::StringArray names;
    for (const auto& step : steps)
        names.add (step.name);
    return names;
}
