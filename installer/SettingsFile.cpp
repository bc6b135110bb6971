#include "SettingsFile.h"

#include "FileTrust.h"
#include "SettingsDocument.h"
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
    // Anyone who could have written the file could steer where the elevated installer writes
    // and what it removes.
    if (! FileTrust::onlyAdministratorsCanChange (file))
        return;

    juce::MemoryBlock contents;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk() || in.readIntoMemoryBlock (contents, SettingsFile::maxBytes + 1) > (size_t) SettingsFile::maxBytes)
            return;
    }

    const auto chosen = SettingsFile::parse (contents);
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        const auto& folder = chosen[(size_t) slot];
        if (folder == juce::File())
            continue;
        if (! FileSystem::pathExists (folder))
            folder.createDirectory();
        folders[(size_t) slot] = folder;
    }
}

void write (const juce::File& file, const InstallFolders& folders, FileOperations& operations)
{
    juce::XmlElement xml (rootElement);
    xml.setAttribute (noteAttribute, noteText);
    for (const int slot : writtenSlotOrder)
        xml.setAttribute (settingsAttribute (slot), SystemFolders::toWindowsPath (folders[(size_t) slot]));
    const auto text = xml.toString().toStdString();

    // Written beside the target and moved into place only if nothing is there by then, so a
    // reader never sees half a file and a file another installer wrote meanwhile is kept.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        const auto out = operations.createFile (temporary.getFile());
        if (out == nullptr || ! out->write (text.data(), text.size()) || ! operations.flush (*out))
            return;
    }
    operations.rename (temporary.getFile(), file);
}
} // namespace

InstallFolders SettingsFile::parse (const juce::MemoryBlock& contents)
{
    InstallFolders chosen;

    // Read as the framework reads a text file (UTF-16 after its byte order mark, else UTF-8);
    // text that is neither is no settings file.
    const auto text = juce::MemoryInputStream (contents, false).readEntireStreamAsString();
    if (! juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
        return chosen;

    const auto attributes = SettingsDocument::rootAttributes (text);
    if (! attributes.has_value())
        return chosen;

    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        const auto found = attributes->find (settingsAttribute (slot));
        const auto value = found == attributes->end() ? juce::String() : found->second.trim();
        if (value.isNotEmpty() && ! SystemFolders::isRelativeWindowsPath (value))
            chosen[(size_t) slot] = SystemFolders::fromWindowsPath (value);
    }
    return chosen;
}

juce::File SettingsFile::folderIn (const juce::File& commonAppData)
{
    return commonAppData.getChildFile ("Quorvane");
}

void SettingsFile::apply (const juce::File& settingsFolder, InstallFolders& folders, FileOperations& operations)
{
    const auto file = settingsFolder.getChildFile (fileName);
    if (file.existsAsFile())
        read (file, folders);
    else
        write (file, folders, operations);
}
