/*
 * Judges a whole pass: all_of alone would also accept one where nothing was asked.
 */
#include "FormatOutcome.h"

#include <algorithm>

bool allAskedSucceeded (const FormatOutcomes& formats)
{
    return std::any_of (formats.begin(), formats.end(), [] (const auto& f) { return f.asked; })
        && std::all_of (formats.begin(), formats.end(), [] (const auto& f) { return ! f.asked || f.ok; });
}
