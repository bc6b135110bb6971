#pragma once

#include "FormatOutcome.h"

#include <juce_core/juce_core.h>

/** The main screen's words that more than one place says (what it draws and what screen
    readers hear), in the language the window speaks (Words).
*/
namespace ScreenWords
{
/** "v3.0.14.0 INSTALLED", "INSTALLED" or "NOT INSTALLED". */
juce::String status (bool installed, const juce::String& version);

/** An extra's button: "EULA", "MANUAL", "WEBSITE" or "SUPPORT", by its place in extraNames. */
juce::String extra (int index);

/** "INSTALL", or "UNINSTALL" while shift is held. */
juce::String installButton (bool uninstalling);

/** "SELECT ALL". */
juce::String selectAll();

/** "PLUGIN MANAGER", the maker's line beside its name. */
juce::String pluginManager();

/** "Version 3.0.14 for Windows". */
juce::String versionLine (const juce::String& version);

/** What a kind of failure means and what to do, in a language other than English; empty in
    English, whose reasons say it in full already, and for a kind with nothing to add.
*/
juce::String failureHelp (FailureKind);

/** Names as a sentence lists them: "VST3, CLAP and AAX". */
juce::String list (const juce::StringArray& names);
} // namespace ScreenWords
