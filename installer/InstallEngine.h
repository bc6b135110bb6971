#pragma once

#include "InstallFolders.h"

#include <functional>

/** Installs and uninstalls plug-in bundles without ever leaving a half-written one or losing
    a working one: a new bundle is unpacked into a staging copy beside the old one, checked as
    it is written, and only then swapped in; an uninstall first moves the bundle aside, so one
    that cannot be removed stays whole. Leftovers of a pass that was killed midway are tidied
    up by the next pass for that bundle, which puts a bundle that was moved aside back first.
*/
namespace InstallEngine
{
    /** Unpacks the archive's bundle, named bundleName, into installFolder (created if missing). */
    bool installBundle (const Resource& archive, const juce::File& installFolder, const juce::String& bundleName);

    /** Removes the bundle named bundleName from installFolder; true when none is there. */
    bool uninstallBundle (const juce::File& installFolder, const juce::String& bundleName);

    using Selection = std::array<bool, numFormatSlots>;
    using ArchiveForSlot = std::function<Resource (int slot)>;

    /** One pass over slots 0, 1, 2: each selected slot is installed from its archive, or
        uninstalled in uninstall mode, and then unselected. True when at least one slot was
        selected and every processed slot succeeded.
    */
    bool runPass (Selection& selected, bool uninstallMode, const InstallFolders&, const juce::String& productName,
                  const ArchiveForSlot& archiveFor = payloadArchive);
}
