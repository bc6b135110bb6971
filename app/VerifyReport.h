#pragma once

#include "FormatCheck.h"

/** What --verify tells of each format it checked: a line each, or a JSON array with an object
    each, every name in it escaped for the terminal or for JSON.
*/
namespace VerifyReport
{
    juce::String text (const std::vector<FormatCheck>&, bool json);
}
