#include "SystemFolders.h"

#include <pwd.h>
#include <unistd.h>

namespace
{
juce::File winePrefix()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("WINEPREFIX", {});
    if (juce::File::isAbsolutePath (configured))
        return juce::File (configured);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".wine");
}

// Wine's own layout: drive C is drive_c, every drive letter a link in dosdevices, and drive Z
// the whole Linux file system.
juce::File driveRoot (juce::juce_wchar letter)
{
    letter = juce::CharacterFunctions::toLowerCase (letter);
    if (letter == 'c')
        return SystemFolders::driveC();
    if (letter == 'z')
        return juce::File ("/");
    return winePrefix().getChildFile ("dosdevices").getChildFile (juce::String::charToString (letter) + ":");
}
} // namespace

juce::File SystemFolders::driveC()
{
    return winePrefix().getChildFile ("drive_c");
}

juce::File SystemFolders::commonAppData()
{
    return driveC().getChildFile ("ProgramData");
}

juce::File SystemFolders::temporary()
{
    // What %TEMP% is inside the prefix: a folder of the user's own, never the /tmp that every
    // user shares. Wine names the user's folder after the login name.
    auto user = juce::SystemStats::getEnvironmentVariable ("USER", {});
    if (user.isEmpty())
        if (const auto* entry = getpwuid (geteuid()))
            user = juce::String::fromUTF8 (entry->pw_name);
    return driveC().getChildFile ("users").getChildFile (user).getChildFile ("Temp");
}

juce::String SystemFolders::toWindowsPath (const juce::File& file)
{
    const auto c = driveC();
    if (file == c)
        return "C:\\";
    if (file.isAChildOf (c))
        return "C:\\" + file.getRelativePathFrom (c).replaceCharacter ('/', '\\');
    return "Z:" + file.getFullPathName().replaceCharacter ('/', '\\');
}

juce::File SystemFolders::fromWindowsPath (const juce::String& path)
{
    jassert (! isRelativeWindowsPath (path));

    // A Linux path, as someone editing the file on Linux would write it.
    if (path.startsWithChar ('/'))
        return juce::File (path);

    // A leading backslash means the current drive, which for a Wine program is drive C.
    const auto root = path.startsWithChar ('\\') ? driveC() : driveRoot (path[0]);
    const auto rest = path.substring (path.startsWithChar ('\\') ? 1 : 2)
                          .replaceCharacter ('\\', '/')
                          .trimCharactersAtStart ("/");
    return rest.isEmpty() ? root : root.getChildFile (rest);
}
