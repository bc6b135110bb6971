#pragma once

#include <juce_core/juce_core.h>

/** Where the operating system keeps things. On Windows these are the system's own folders; on
    Linux, where the carried plug-ins run only inside Wine, drive C is the Wine prefix's drive_c
    ($WINEPREFIX, default ~/.wine), read from the environment at each call.
*/
namespace SystemFolders
{
    /** The root of drive C. */
    juce::File driveC();

    /** The machine-wide application data folder (normally C:\ProgramData). */
    juce::File commonAppData();

    /** The user's temporary folder; on Linux the prefix's, as Wine programs see it. */
    juce::File temporary();

    /** A path as Windows programs write it ("C:\Program Files\..."), so that files shared with
        the maker's Windows installers hold the same text on every system.
    */
    juce::String toWindowsPath (const juce::File&);

    /** The file a Windows-form path names; forward slashes count as separators. A path with
        neither a drive nor a leading separator is relative, which callers must decide about
        first (see isRelativeWindowsPath).
    */
    juce::File fromWindowsPath (const juce::String&);

    /** True for a path with no drive letter and no leading separator. */
    bool isRelativeWindowsPath (const juce::String&);
}
