#include "SettingsFile.h"

#include "FileSystem.h"
#include "SystemFolders.h"

namespace
{
constexpr const char* rootElement = "Plugin_Manager_Settings";
constexpr const char* noteAttribute = "Important_Note:";
constexpr const char* noteText =
    "These are the paths that all Quorvane installers will use for their respective formats. Edit them to "
    "personal taste, but keep in mind that some formats have specific homes. Use this feature at your own "
    "risk; follow the naming and separator conventions exactly as you see them, or you could end up with "
    "unintended consequences. If you delete this file, the next time you run the Plugin Manager for any QV "
    "product, a new one with the default locations will be written.";

// The order the attributes are written in; reading goes by slot.
constexpr int writtenSlotOrder[] = { 1, 0, 2 };

void read (const juce::File& file, InstallFolders& folders)
{
    // Parsed from its text, so the parser never opens anything the file refers to.
    const auto xml = juce::parseXML (file.loadFileAsString());
    if (xml == nullptr)
        return;

    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        const auto value = xml->getStringAttribute (settingsAttribute (slot)).trim();
        if (value.isEmpty() || SystemFolders::isRelativeWindowsPath (value))
            continue;

        const auto folder = SystemFolders::fromWindowsPath (value);
        if (! FileSystem::pathExists (folder))
            folder.createDirectory();
        folders[(size_t) slot] = folder;
    }
}

void write (const juce::File& file, const InstallFolders& folders)
{
    juce::XmlElement xml (rootElement);
    xml.setAttribute (noteAttribute, noteText);
    for (const int slot : writtenSlotOrder)
        xml.setAttribute (settingsAttribute (slot), SystemFolders::toWindowsPath (folders[(size_t) slot]));
    const auto text = xml.toString();

    // Written beside the target and moved into place only if nothing is there by then, so a
    // reader never sees half a file and a file another installer wrote meanwhile is kept.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.writeText (text, false, false, nullptr))
            return;
        out.flush();
        if (out.getStatus().failed())
            return;
    }
    FileSystem::moveWithoutReplacing (temporary.getFile(), file);
}
} // namespace

juce::File SettingsFile::folderIn (const juce::File& commonAppData)
{
    return commonAppData.getChildFile ("Quorvane");
}

void SettingsFile::apply (const juce::File& settingsFolder, InstallFolders& folders)
{
    const auto file = settingsFolder.getChildFile (fileName);
    if (file.existsAsFile())
        read (file, folders);
    else
        write (file, folders);
}
