#pragma once

#include "FormatTable.h"

#include <array>

/** One install folder per format slot. */
using InstallFolders = std::array<juce::File, numFormatSlots>;

/** The defaults: drive C's "Program Files/Common Files" with each slot's subfolder. */
InstallFolders defaultInstallFolders();
