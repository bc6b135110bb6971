#pragma once

#include <juce_core/juce_core.h>

#include "FormatRows.h"

/** Button names and captions, by slot: "VST3", "CLAP", "AAX". */
extern const juce::StringArray formatNames;

/** Bundle extensions, by slot: the bundle is the product name followed directly by one. */
extern const juce::StringArray formatExtensions;

/** Whether the product ships the slot's format. A format it does not ship is never shown,
    reported, installed or removed; only its settings-file attribute is kept.
*/
bool isShipped (int slot);

/** The slot whose command-line word ("vst3", in any case) this is, shipped or not; -1 for none. */
int slotForWord (const juce::String& word);

/** The shipped formats' names ("VST3", ...), or their command-line words ("vst3", ...). */
juce::StringArray shippedFormats (bool asWords = false);

/** "VST3, CLAP and AAX": shippedFormats joined. */
juce::String shippedFormatList (bool asWords = false);

/** The file inside a bundle of this name whose version resource gives the installed version as
    the screen and the status show it.
*/
juce::File versionModule (int slot, const juce::File& bundle);

/** The library whose version decides whether an installed bundle is the carried version: the
    version module, or for a bundle that is a folder without one, the library inside it.
*/
juce::File libraryModule (int slot, const juce::File& bundle);

/** Component names and captions of the four extras buttons, in their order on the screen. */
extern const juce::StringArray extraNames;

/** The root of every default install folder, on drive C. A fixed path, never a query for the
    system's program-files folder, because the maker's other installers use the same one.
*/
constexpr const char* defaultInstallRootOnDriveC = "Program Files/Common Files";

/** The slot's default install folder, relative to defaultInstallRootOnDriveC. */
const char* defaultInstallSubfolder (int slot);

/** The settings-file attribute that overrides the slot's install folder: "VST3_Path". */
juce::String settingsAttribute (int slot);

/** A resource's bytes and exact size, alive until the program ends. */
struct Resource
{
    const char* data;
    size_t size;
};

/** The ZIP archive holding a shipped slot's bundle, from the block after the program's image
    (PayloadBlock); no bytes at all when the program carries none it can read.
*/
Resource payloadArchive (int slot);

/** Why payloadArchive has no bytes to give; ok when it has. */
juce::Result payloadArchivesStatus();

/** Whether this program is the lean copy that a pass keeps for uninstalling: its archives hold
    their directories only (enough to uninstall, show the status and verify), none of the data.
*/
bool isLeanCopy();

/** The program a pass keeps for the installed apps' uninstall: the lean copy this installer
    carries, or, run from that lean copy, the program's own file; no bytes when the program
    carries no block it can read.
*/
Resource programToKeep();

/** The SVG drawn as a shipped slot's logo. */
Resource formatIcon (int slot);
