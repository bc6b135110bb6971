#include "Console.h"

void Console::showProgress (const juce::String& line)
{
    // What is left of a longer line before is blanked out; a clearing leaves the cursor at the
    // start, for whatever is printed next.
    static int shownLength = 0;
    const auto blanks = juce::String::repeatedString (" ", juce::jmax (0, shownLength - line.length()));
    write ("\r" + line + blanks + (line.isEmpty() ? "\r" : ""), true);
    shownLength = line.length();
}
