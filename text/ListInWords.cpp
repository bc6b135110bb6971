/*
 * Joins items with commas, but puts "and" between the last two without a comma.
 */
#include "ListInWords.h"

juce::String listInWords (const juce::StringArray& items)
{
    if (items.size() < 2)
        return items.joinIntoString ({});
    juce::StringArray allButLast (items);
    allButLast.remove (items.size() - 1);
    return allButLast.joinIntoString (", ") + " and " + items[items.size() - 1];
}
