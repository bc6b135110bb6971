/*
 * Gives each pass action its word and holds the rule by which a pass counts as succeeded.
 */
#include "FormatOutcome.h"

#include <algorithm>

juce::String wordFor (PassAction action)
{
    switch (action)
    {
        case PassAction::install:    return "install";
        case PassAction::uninstall:  return "uninstall";
        case PassAction::repair:     return "repair";
    }
    return {};
}

bool allAskedSucceeded (const FormatOutcomes& formats)
{
    // any_of is needed because all_of alone is true when nothing was asked for. One format asked
    // and ok, with the rest not asked, gives true.
    return std::any_of (formats.begin(), formats.end(), [] (const auto& f) { return f.asked; })
        && std::all_of (formats.begin(), formats.end(), [] (const auto& f) { return ! f.asked || f.ok; });
}
