#pragma once

#include "BundleArchive.h"
#include "BundleCheck.h"
#include "BundleMend.h"
#include "BundleSwap.h"
#include "FileOperations.h"
#include "InstallFolders.h"
#include "Steps.h"

#include <functional>
#include <optional>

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

    /** What an install does with a copy already at the bundle's name. */
    struct CopyThere
    {
        enum class Way
        {
            look,       // left as it is when whole, else written anew: it may be another version
            mend,       // of the carried version: left when whole, else its few files that differ
                        // put right (BundleMend), or past a mend's share written anew
            asChecked   // a repair's check found it not whole a moment before, under the same
                        // lock: mended as the check found (checked), or written anew, with no look
        };
        Way way = Way::look;
        const BundleCheck::Mend* checked = nullptr;
    };

    /** One bundle's install or uninstall as a list of steps, each with its undo (Steps), built
        whole before any runs: what a pass will do can be read (names) without a disk, and then
        done once (run), a failure or a stop undoing the steps done, the last first.
    */
    class BundleJob
    {
    public:
        struct Install
        {
            const BundleArchive::Archive& archive;
            BundleArchive::Room* room = nullptr;
            PassProgress* progress = nullptr;
            CopyThere copyThere {};
        };

        /** Puts the archive's bundle, named bundleName, in installFolder. */
        BundleJob (const juce::File& installFolder, const juce::String& bundleName, const Install&, FileOperations&, bool tidyUpFirst);

        /** Removes the bundle named bundleName from installFolder. */
        BundleJob (const juce::File& installFolder, const juce::String& bundleName, FileOperations&, bool tidyUpFirst);

        /** The steps' names, in the order they run. */
        juce::StringArray names() const;

        /** Does the steps; once. */
        Change run();

    private:
        /** The step, unless an earlier one found the rest of the job needs doing no more. */
        template <typename Step>
        std::function<StepResult()> unlessSkipped (Step step)
        {
            return [this, step] { return skipTheRest ? StepResult::ok() : step(); };
        }

        const juce::File folder;
        FileOperations& operations;
        BundleSwap swap;
        BundleMend mender;
        std::optional<BundleCheck::Mend> mending;
        juce::File firstMade;
        bool skipTheRest = false, leftIntact = false, restartNeeded = false;
        Steps::List steps;

        JUCE_DECLARE_NON_COPYABLE (BundleJob)
    };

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
    using CopiesThere = std::array<CopyThere, numFormatSlots>;
    using ArchiveForSlot = std::function<Resource (int slot)>;

    /** How each selected slot's change ended; nothing for a slot not selected. */
    using Changes = std::array<std::optional<Change>, numFormatSlots>;

    /** At least one slot was selected, and each selected one succeeded. */
    bool allSucceeded (const Changes&);

    /** One pass over the shipped slots, after the caller's tidy-up (tidyUp): each selected
        slot is installed from its archive, or uninstalled, and how it ended is given; what is
        installed before and after is the caller's to read. The slots are changed side by
        side, a thread each, installs' whole entries decoded within one
        BundleArchive::passRoom; archiveFor is called once for each selected slot, before any
        is installed.

        With progress, the pass reports there how far it has got, and stops when asked to: a
        slot not yet begun then fails with PassProgress::stoppedReason and is left as it was.
    */
    Changes runPass (const Selection& selected, PassAction, const InstallFolders&,
                            const juce::String& productName, const ArchiveForSlot& archiveFor = payloadArchive,
                            PassProgress* progress = nullptr, FileOperations& = FileOperations::system());

    /** Each selected slot's archive, its directory read already; none for an uninstall. */
    using Archives = std::array<const BundleArchive::Archive*, numFormatSlots>;

    /** The archives of the selected slots, each asked for once and its directory read once,
        however many steps of a pass read it (a repair's check, then the install), for as long as
        this lives; none for an uninstall.
    */
    class ReadArchives
    {
    public:
        ReadArchives (const Selection& selected, PassAction, const ArchiveForSlot& archiveFor);
        const Archives& get() const  { return archives; }

    private:
        std::array<std::optional<BundleArchive::Archive>, numFormatSlots> read;
        Archives archives {};
        JUCE_DECLARE_NON_COPYABLE (ReadArchives)
    };

    /** The jobs runPass below runs: one for each selected slot, its steps built and none run. */
    using Jobs = std::array<std::unique_ptr<BundleJob>, numFormatSlots>;
    Jobs jobsFor (const Selection& selected, PassAction, const InstallFolders&, const juce::String& productName,
                  const Archives&, const CopiesThere&, BundleArchive::Room*, PassProgress*, FileOperations&);

    /** As runPass above, from archives whose directories a pass has read already, each slot's
        copy there dealt with as copiesThere says.
    */
    Changes runPass (const Selection& selected, PassAction, const InstallFolders&, const juce::String& productName,
                     const Archives&, const CopiesThere&, PassProgress* = nullptr,
                     FileOperations& = FileOperations::system());
}
