// The entry among the installed apps, replaced whole.

#include "FileSystem.h"
#include "InstalledApps.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::NamedValueSet valuesOf (std::initializer_list<std::pair<const char*, juce::var>> values)
{
    juce::NamedValueSet set;
    for (const auto& [name, value] : values)
        set.set (name, value);
    return set;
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
