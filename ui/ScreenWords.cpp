/*
 * Turns small pieces of state (an installed flag, an index, a failure kind) into the words to
 * show. Fixed phrases go through tr, and the marks {1} and {2} in them stand for the values passed
 * in the list beside them. Nothing is kept between calls, so text already handed out does not
 * change by itself. An empty string is a normal result of some functions here, meaning there is
 * nothing to say.
 */
#include "ScreenWords.h"

#include "Words.h"

using Words::tr;

juce::String ScreenWords::status (bool installed, const juce::String& version)
{
    // This test comes first, so a version passed along with a false flag is ignored.
    if (! installed)
        return tr ("NOT INSTALLED");
    return version.isEmpty() ? tr ("INSTALLED") : tr ("v{1} INSTALLED", { version });
}

juce::String ScreenWords::extra (int index)
{
    // The cases follow the caller's order of extras, so reordering those means reordering these.
    // An index outside 0 to 3 trips the assertion in a debug build and gives an empty string in
    // release.
    switch (index)
    {
        case 0:  return tr ("EULA");
        case 1:  return tr ("MANUAL");
        case 2:  return tr ("WEBSITE");
        case 3:  return tr ("SUPPORT");
        default: break;
    }
    jassertfalse;
    return {};
}

juce::String ScreenWords::installButton (bool uninstalling)
{
    return uninstalling ? tr ("UNINSTALL") : tr ("INSTALL");
}

juce::String ScreenWords::selectAll()      { return tr ("SELECT ALL"); }
juce::String ScreenWords::pluginManager()  { return tr ("PLUGIN MANAGER"); }

juce::String ScreenWords::versionLine (const juce::String& version)
{
    return tr ("Version {1} for Windows", { version });
}

juce::String ScreenWords::list (const juce::StringArray& names)
{
    if (names.isEmpty())
        return {};
    // The sentence grows from the left, with all the text so far going back in as {1}. For VST3,
    // CLAP, AAX: i = 1 is not the last, giving "VST3, CLAP"; i = 2 is, giving "VST3, CLAP and
    // AAX". A single name skips the loop and comes back unchanged.
    auto listed = names[0];
    for (int i = 1; i < names.size(); ++i)
        listed = i + 1 < names.size() ? tr ("{1}, {2}", { listed, names[i] }) : tr ("{1} and {2}", { listed, names[i] });
    return listed;
}

juce::String ScreenWords::failureHelp (FailureKind kind)
{
    // Tested before the kind, so in English even a kind with its own text below gives an empty
    // string.
    if (Words::spoken() == Language::english)
        return {};
    switch (kind)
    {
        case FailureKind::inUse:            return tr ("A program is using the plug-in, perhaps a running audio host: close your audio software and try again.");
        case FailureKind::diskFull:         return tr ("The disk is full: free some space on it, then install again.");
        case FailureKind::accessDenied:     return tr ("Access was denied: run the installer as administrator, or check the folder's permissions.");
        case FailureKind::readOnlyDisk:     return tr ("The disk is read-only: make it writable, or choose another install folder.");
        case FailureKind::fileInTheWay:     return tr ("A file stands where a folder belongs: move or remove it, then try again.");
        case FailureKind::installFolder:    return tr ("The install folder cannot be used: correct it, or delete the settings file to use the default folders.");
        case FailureKind::damagedArchive:   return tr ("The installer's own copy of the plug-in is damaged: download the installer again.");
        case FailureKind::busy:             return tr ("Another installer is changing plug-ins on this computer: let it finish, then try again.");
        case FailureKind::cannotLock:       return tr ("The installer could not lock its folder, so nothing was changed.");
        case FailureKind::nothingSelected:  return tr ("Nothing was selected: click the formats first, then INSTALL.");
        case FailureKind::stopped:          return tr ("The operation was stopped before it finished: install again.");
        case FailureKind::cannotCompare:    return tr ("The installed copy could not be compared with the installer's.");
        case FailureKind::newerInstalled:   return tr ("A newer version is installed, and was kept.");
        case FailureKind::sourceAbsent:     return tr ("This copy of the installer, kept for uninstalling, carries no plug-ins: run the product's installer to install.");
        // Both kinds are listed by name instead of under a default, which lets compiler warnings
        // point out a newly added kind that has no case.
        case FailureKind::none:
        case FailureKind::other:            break;
    }
    return {};
}
