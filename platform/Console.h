#pragma once

#include <juce_core/juce_core.h>

/** The command line's arguments and output, in Unicode whatever the system's code page. On
    Windows the installer is a GUI program and starts without a console; it borrows the one it
    was started from.
*/
namespace Console
{
    /** The arguments after the program's own name. Windows reads them from the process itself,
        in UTF-16, and ignores argv.
    */
    juce::StringArray arguments (int argc, const char* const* argv);

    /** Connects standard output and error to the caller's console, where they do not already
        go to a file or a pipe. Nothing to do on Linux.
    */
    void attachToCaller();

    /** Writes one line and its line ending to standard output, or to standard error. */
    void printLine (const juce::String& line, bool toError = false);

    /** Writes text as it is, with no line ending, to standard output or standard error. */
    void write (const juce::String& text, bool toError);

    /** Whether standard error is a terminal (a console on Windows) rather than a file or a pipe. */
    bool errorIsTerminal();

    /** Shows line on standard error in place of the line shown before it, for progress; an
        empty line clears it. Only for a terminal.
    */
    void showProgress (const juce::String& line);
}
