/*
 * Builds a plugin bundle of a given shape in a temporary folder, then checks that the installed
 * flag, the version and the status text agree with what is on disk. Each table row supplies a
 * function that makes the bundle at the path bundleFile gives, and the lookups then read that same
 * path. Rows that need a version unpack a real library from the carried archive, so the version
 * comes from a file and not from a stub.
 */
#include "BundleArchive.h"
#include "InstalledState.h"
#include "ScreenWords.h"
#include "ProductInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A real versioned library: the module the CLAP archive carries. */
juce::File unpackModule (const juce::File& as)
{
    // 1 is the CLAP slot in the table below, so the entry asked for ends in .clap.
    const auto archive = payloadArchive (1);
    // The rows that nest the library under Contents pass a path whose folders do not exist yet.
    as.getParentDirectory().createDirectory();
    const auto r = BundleArchive::unpack (archive.data, (size_t) archive.size,
                                          ProductInfo::name() + ".clap", as);
    // A fatal gtest assertion cannot stand in a function that returns a value, so a failed unpack
    // is recorded and the row's own checks still run.
    EXPECT_OK (r);
    return as;
}

} // namespace

TEST (InstalledState, StatusTextFollowsTheDisk)
{
    struct Case { const char* what; int slot; std::function<void (const juce::File& bundle)> make; juce::String expected; };
    // The same library gives a version or not depending on its place: nested in the VST3 folder it
    // reads plain "INSTALLED", nested in the AAX one it reads with the version.
    const Case cases[] = {
        { "no bundle",                  0, [] (auto&) {},                                       "NOT INSTALLED" },
        { "empty folder",               0, [] (auto& b) { b.createDirectory(); },               "INSTALLED" },
        { "plain file",                 1, [] (auto& b) { b.replaceWithText ("x"); },           "INSTALLED" },
        { "versioned CLAP library",     1, [] (auto& b) { unpackModule (b); },                  "v" + carriedFileVersion() + " INSTALLED" },
        { "VST3 as a single library",   0, [] (auto& b) { unpackModule (b); },                  "v" + carriedFileVersion() + " INSTALLED" },
        { "VST3 folder bundle",         0, [] (auto& b) { unpackModule (b.getChildFile ("Contents/x86_64-win/" + b.getFileName())); },
                                                                                                 "INSTALLED" },
        { "AAX with its inner library", 2, [] (auto& b) { unpackModule (b.getChildFile ("Contents/x64/" + b.getFileName())); },
                                                                                                 "v" + carriedFileVersion() + " INSTALLED" },
        { "AAX without it",             2, [] (auto& b) { b.getChildFile ("Contents/x64").createDirectory(); },
                                                                                                 "INSTALLED" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new root for each row keeps one row's bundle from counting in the next.
        TempFolder root;
        const InstallFolders folders { root / "VST3", root / "CLAP", root / "AAX" };
        for (const auto& f : folders)
            f.createDirectory();

        c.make (bundleFile (c.slot, folders, product));
        EXPECT_EQ (bundleFile (c.slot, folders, product), folders[(size_t) c.slot].getChildFile (product + formatExtensions[c.slot]));
        const auto copy = installedCopy (c.slot, folders, product);
        EXPECT_EQ (ScreenWords::status (copy.installed, copy.version), c.expected);
        EXPECT_EQ (isFormatInstalled (c.slot, folders, product), c.expected != "NOT INSTALLED");
    }
}

TEST (InstalledState, AnEmptyFolderPathIsNotInstalled)
{
    // Value-initialised, so each slot holds an empty path.
    const InstallFolders folders {};
    for (int slot = 0; slot < numFormatSlots; ++slot)
        EXPECT_FALSE (isFormatInstalled (slot, folders, product));
}
