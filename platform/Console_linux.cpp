/*
 * Text goes through the C streams as UTF-8 and is flushed after each write, so a progress line
 * with no line ending still appears at once.
 */
#include "Console.h"

#include <cstdio>
#include <unistd.h>

juce::StringArray Console::arguments (int argc, const char* const* argv)
{
    juce::StringArray result;
    for (int i = 1; i < argc; ++i)
        result.add (juce::String::fromUTF8 (argv[i]));
    return result;
}

void Console::attachToCaller() {}

void Console::printLine (const juce::String& line, bool toError)
{
    write (line + "\n", toError);
}

void Console::write (const juce::String& text, bool toError)
{
    auto* stream = toError ? stderr : stdout;
    std::fputs (text.toRawUTF8(), stream);
    std::fflush (stream);
}

bool Console::errorIsTerminal()
{
    return isatty (STDERR_FILENO) == 1;
}
