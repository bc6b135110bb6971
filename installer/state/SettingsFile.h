#pragma once

#include "FileOperations.h"
#include "InstallFolders.h"

/** The install folders shared by every installer of the maker, kept in one small XML file in a
    maker-named folder under the machine-wide application data folder.
*/
namespace SettingsFile
{
    constexpr const char* fileName = "PluginManagerSettings.txt";

    /** A larger file is not read: the real one is under 1 KB. */
    constexpr int maxBytes = 64 * 1024;

    /** The folders a settings file's contents name, by slot; an empty File where they name
        none that can be used (missing, empty or relative), and for every slot when the contents
        are not text, not XML, or declare a document type, which whyIgnored then says.
    */
    InstallFolders parse (const juce::MemoryBlock& contents, juce::String* whyIgnored = nullptr);

    /** The maker's folder below the machine-wide application data folder. */
    juce::File folderIn (const juce::File& commonAppData);

    /** The start-up step. When the settings file exists it is read: each path it names that is
        absolute replaces that slot's folder, and is created if nothing is there yet; a missing,
        empty or relative path keeps the slot's folder as it was. When the file is absent it is
        written with the folders given, if the settings folder exists; an existing file is never
        written, not even one that cannot be parsed, and no file is written into a folder that
        is not trusted. A file larger than maxBytes, or one that someone other than an
        administrator could have written (FileTrust), counts as one that cannot be parsed.
        Folders the file names are created only below trusted folders (FileTrust::makeFolder).
        Returns why an existing file was not used, for the log; empty when it was, or when there
        was none.
    */
    juce::String apply (const juce::File& settingsFolder, InstallFolders& folders, FileOperations& = FileOperations::system());

    /** The same reading, for what only looks at the disk: no file is written and no folder made. */
    juce::String applyReadOnly (const juce::File& settingsFolder, InstallFolders& folders);
}
