#pragma once

#include "BundleCheck.h"
#include "InstallSession.h"

/** Whether a format's installed copy is the one this installer carries, whole: what a support
    desk and a fleet tool ask before anything is changed. Reads only.
*/
struct FormatCheck
{
    enum class State
    {
        notInstalled,
        otherVersion,       // another version is installed: nothing else is compared
        intact,
        damaged,
        notCompared,        // the carried archive cannot be read (see reason)
        notTrusted          // the copy's folder is one others could change: nothing was read (see reason)
    };

    int slot = -1;
    State state = State::notInstalled;
    juce::File path;

    /** The installed version as read ("" when nothing is installed or it cannot be read), and
        the carried one.
    */
    juce::String version, carriedVersion;

    BundleCheck::Differences differences;
    juce::String reason;

    /** What mending the copy takes, as the comparison found (BundleCheck::mend). */
    BundleCheck::Mend mend {};

    bool installed() const  { return state != State::notInstalled; }

    /** Checks one format's installed copy, as read, against its carried archive. A copy whose
        version cannot be read is compared as the carried version: a module that was removed or
        damaged is the commonest harm of all.
    */
    static FormatCheck of (const InstalledCopy&, int slot, const juce::String& productName, const Resource& archive);

    /** The same against an archive whose directory is read already. */
    static FormatCheck of (const InstalledCopy&, int slot, const juce::String& productName, const BundleArchive::Archive&);

    /** Checks the formats selected of a snapshot of the session's product, each on a thread of
        its own (reading and the CRC-32 take a processor each), in slot order.
    */
    static std::vector<FormatCheck> of (const InstallSession&, const InstalledSnapshot&, const std::array<bool, numFormatSlots>& formats,
                                        const std::function<Resource (int slot)>& archiveFor = payloadArchive);

    /** The same against archives whose directories are read already, one for each format selected. */
    static std::vector<FormatCheck> of (const InstallSession&, const InstalledSnapshot&, const std::array<bool, numFormatSlots>& formats,
                                        const std::array<const BundleArchive::Archive*, numFormatSlots>& archives);

    /** "intact", "not installed", "damaged: 1 changed (…), 2 missing (… and …)", … */
    juce::String words() const;
};

/** The product version as a file version reads it: four numbers ("3.0.14" is "3.0.14.0"). */
juce::String carriedFileVersion();

/** Whether two dotted versions are the same, missing parts counting as 0. */
bool sameVersion (const juce::String&, const juce::String&);

/** Whether a dotted version is newer than another, by their numbers, missing parts counting as
    0; one that is not all numbers is never newer, since its order cannot be told.
*/
bool isNewerVersion (const juce::String& version, const juce::String& than);
