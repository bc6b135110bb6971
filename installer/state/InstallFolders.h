#pragma once

#include "FormatTable.h"

#include <array>

/** One install folder per format slot. */
using InstallFolders = std::array<juce::File, numFormatSlots>;

/** The defaults: drive C's "Program Files/Common Files" with each slot's subfolder. */
InstallFolders defaultInstallFolders();

/** Why a folder cannot hold a bundle on Windows, whose longest path is 32,767 UTF-16 units with
    no name over 255 of them (room is left for the bundle's own names below it); empty when it
    can. Checked before anything is made, so that a folder no install could use is never begun.
*/
juce::String tooLongForWindows (const juce::File& folder);
