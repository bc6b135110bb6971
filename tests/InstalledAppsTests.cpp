// The entry among the installed apps, replaced whole.

#include "FileSystem.h"
#include "InstalledApps.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{
juce::NamedValueSet valuesOf (std::initializer_list<std::pair<const char*, juce::var>> values)
{
    juce::NamedValueSet set;
    for (const auto& [name, value] : values)
        set.set (name, value);
    return set;
}

/** An entry's values as text, in name order: what a reader of the entry sees. */
juce::String textOf (const juce::NamedValueSet& values)
{
    juce::StringArray lines;
    for (const auto& v : values)
        lines.add (v.name.toString() + "=" + v.value.toString() + (v.value.isString() ? " (text)" : " (number)"));
    lines.sort (false);
    return lines.joinIntoString ("; ");
}
} // namespace

TEST (InstalledApps, AnEntryIsReplacedByExactlyTheNewValuesAndWhatAKilledWriteLeftGoes)
{
    TempFolder temporary;
    const auto folder = temporary.get();
    const juce::String key = "Quorvane Test Entry " + FileSystem::uniqueSuffix();

    ASSERT_OK (InstalledApps::write (folder, key, valuesOf ({ { "DisplayName", "Old" }, { "NoModify", 1 } })));
    EXPECT_EQ (InstalledApps::read (folder, key), valuesOf ({ { "DisplayName", "Old" }, { "NoModify", 1 } }));

   #if JUCE_LINUX
    // What a write killed before its rename left beside the entry.
    using FileSystem::WorkingCopy;
    const auto entry = folder.getChildFile (key + ".entry");
    const auto plant = [&] { ASSERT_TRUE (FileSystem::workingCopy (entry, WorkingCopy::staging).replaceWithText ("{\"Stale\": \"x\"")); };
    const auto left = [&] { return ! FileSystem::workingCopiesOf (entry).isEmpty(); };
    plant();
   #endif

    ASSERT_OK (InstalledApps::write (folder, key, valuesOf ({ { "DisplayName", "New" }, { "EstimatedSize", 42 } })));
    EXPECT_EQ (InstalledApps::read (folder, key), valuesOf ({ { "DisplayName", "New" }, { "EstimatedSize", 42 } })) << "not exactly the new values";
   #if JUCE_LINUX
    EXPECT_FALSE (left());
    plant();
   #endif

    ASSERT_OK (InstalledApps::remove (folder, key));
    EXPECT_TRUE (InstalledApps::read (folder, key).isEmpty());
   #if JUCE_LINUX
    EXPECT_FALSE (left()) << "a removal left what a killed write left";
   #endif
}

// A write the system refuses part of the way through leaves the earlier entry as it was, and no
// entry where there was none.
TEST (InstalledApps, ARefusedWriteLeavesTheEarlierEntryAsItWas)
{
    TempFolder temporary;
    const auto folder = temporary.get();
    const juce::String key = "Quorvane Test Entry " + FileSystem::uniqueSuffix();
    const auto old = valuesOf ({ { "DisplayName", "Old" }, { "NoModify", 1 }, { "Comments", "from before" } });
    // A value name longer than either system takes (the registry's limit is 16,383 characters;
    // the Linux entry's name is its file's, 255 bytes), after values written first.
    auto refused = valuesOf ({ { "DisplayName", "New" }, { "EstimatedSize", 42 } });
    refused.set (juce::String::repeatedString ("x", 20000), "too long a name");

   #if JUCE_LINUX
    // On Linux the file's name is the key's: a key too long for a name is the refusal there.
    const juce::String tooLongKey = juce::String::repeatedString ("k", 300);
    EXPECT_TRUE (InstalledApps::write (folder, tooLongKey, old).failed());
    EXPECT_EQ (textOf (InstalledApps::read (folder, tooLongKey)), "");
   #else
    EXPECT_TRUE (InstalledApps::write (folder, key, refused).failed());
    HKEY left = nullptr;
    EXPECT_NE (RegOpenKeyExW (HKEY_LOCAL_MACHINE, ("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key).toWideCharPointer(), 0,
                              KEY_READ | KEY_WOW64_64KEY, &left), ERROR_SUCCESS) << "a refused first write left a key";
    if (left != nullptr)
        RegCloseKey (left);
    ASSERT_OK (InstalledApps::write (folder, key, old));
    EXPECT_TRUE (InstalledApps::write (folder, key, refused).failed());
    EXPECT_EQ (textOf (InstalledApps::read (folder, key)), textOf (old)) << "a refused write changed the entry";
   #endif
    ASSERT_OK (InstalledApps::remove (folder, key));
}
