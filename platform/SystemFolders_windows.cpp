/*
 * Asks Windows itself for its folders, and passes paths through unchanged because the native form
 * is already the Windows form. Nothing is cached between calls.
 */
#include "SystemFolders.h"

#include <windows.h>
#include <shlobj.h>

juce::File SystemFolders::driveC()
{
    return juce::File ("C:\\");
}

juce::File SystemFolders::commonAppData()
{
    WCHAR path[MAX_PATH + 1] = {};
    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_COMMON_APPDATA, FALSE))
        return juce::File (juce::String (path));

    // Without the special folder the maker's folder lands at the root of the current drive.
    auto root = juce::File::getCurrentWorkingDirectory();
    // A root is its own parent, which ends the climb: "D:\a\b" goes to "D:\a", then "D:\".
    while (root.getParentDirectory() != root)
        root = root.getParentDirectory();
    return root;
}

juce::File SystemFolders::temporary()
{
    WCHAR path[MAX_PATH + 2] = {};
    const auto length = GetTempPathW (MAX_PATH + 1, path);
    // Zero means failure, and a larger number is the size needed, with no usable path in the
    // buffer.
    if (length == 0 || length > MAX_PATH + 1)
        return juce::File::getSpecialLocation (juce::File::tempDirectory);
    return juce::File (juce::String (path));
}

juce::String SystemFolders::toWindowsPath (const juce::File& file)
{
    return file.getFullPathName();
}

juce::File SystemFolders::fromWindowsPath (const juce::String& path)
{
    jassert (! isRelativeWindowsPath (path));
    return juce::File (path);
}
