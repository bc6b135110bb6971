#pragma once

#include "BundleArchive.h"
#include "BundleSwap.h"
#include "FileOperations.h"
#include "FormatOutcome.h"
#include "InstallFolders.h"

#include <functional>

/** Installs and uninstalls plug-in bundles without ever leaving a half-written one or losing
    a working one: a new bundle is unpacked into a staging copy beside the old one, checked as
    it is written, and only then swapped in; an uninstall first renames the bundle away, so one
    that cannot be removed stays whole. Nothing is written through a link that the engine did
    not make, and what cannot be removed now never blocks a later pass. Leftovers of a pass that
    was killed midway are tidied up at the start of the next pass, and of a window (tidyUp).

    Two passes at once would tear each other's staging copies apart: whoever changes bundles
    holds the machine-wide pass lock (PassLock) while doing so.
*/
namespace InstallEngine
{
    using Change = BundleSwap::Change;

    /** Unpacks the archive's bundle, named bundleName, into installFolder (created if missing),
        unless the bundle there holds exactly the archive's files already, which it leaves as it
        is.
        An install folder that users other than administrators can change, or one below such a
        folder, is refused (FileTrust::makeFolder): the failure's message says why. With progress,
        the bytes written are counted there, and a stop asked for there leaves the old bundle in
        place (BundleArchive::unpack).
    */
    Change installBundle (const Resource& archive, const juce::File& installFolder, const juce::String& bundleName,
                          FileOperations& = FileOperations::system(), BundleArchive::Room* room = nullptr,
                          PassProgress* progress = nullptr);

    /** Removes the bundle named bundleName from installFolder; ok when none is there. An
        install folder that is not trusted is refused as for installBundle.
    */
    Change uninstallBundle (const juce::File& installFolder, const juce::String& bundleName,
                            FileOperations& = FileOperations::system());

    /** What every pass begins with, under its lock, before it reads what is installed (and a
        window's session, when it starts, so that it shows what is there): each
        shipped slot's bundle in a trusted folder is put right after a killed pass (a bundle moved
        aside goes back, working copies go), whichever slots the pass then changes.
    */
    void tidyUp (const InstallFolders&, const juce::String& productName,
                 FileOperations& = FileOperations::system());

    using Selection = std::array<bool, numFormatSlots>;
    using ArchiveForSlot = std::function<Resource (int slot)>;

    /** One pass over the shipped slots, after the caller's tidy-up (tidyUp): each selected
        slot is installed from its archive, or uninstalled. Each slot's outcome has its bundle's
        path and, when it was selected, how it ended: asked, ok, reason, failure and
        restartNeeded; what is installed before and after is the caller's to read. Installs run
        side by side, a thread each, their whole entries decoded within one
        BundleArchive::passRoom; archiveFor is called once for each selected slot, before any
        is installed.

        With progress, the pass reports there how far it has got, and stops when asked to: a
        slot not yet begun then fails with PassProgress::stoppedReason and is left as it was.
    */
    FormatOutcomes runPass (const Selection& selected, PassAction, const InstallFolders&,
                            const juce::String& productName, const ArchiveForSlot& archiveFor = payloadArchive,
                            PassProgress* progress = nullptr, FileOperations& = FileOperations::system());

    /** Each selected slot's archive, its directory read already; none for an uninstall. */
    using Archives = std::array<const BundleArchive::Archive*, numFormatSlots>;

    /** As runPass above, from archives whose directories a pass has read already. A slot in
        knownNotWhole is replaced without a look at its copy first: a repair's check found it
        not whole a moment before, under the same lock.
    */
    FormatOutcomes runPass (const Selection& selected, PassAction, const InstallFolders&, const juce::String& productName,
                            const Archives&, const Selection& knownNotWhole, PassProgress* = nullptr,
                            FileOperations& = FileOperations::system());
}
