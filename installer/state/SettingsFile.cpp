#include "SettingsFile.h"

#include "FileTrust.h"
#include "MakerInfo.h"
#include "SettingsDocument.h"
#include "StrictText.h"
#include "SystemError.h"
#include "SystemFolders.h"

namespace
{
constexpr const char* rootElement = "Plugin_Manager_Settings";
constexpr const char* noteAttribute = "Important_Note:";
const juce::String noteText = "These are the paths that all " + MakerInfo::name()
    + " installers will use for their respective formats. Edit them to "
      "personal taste, but keep in mind that some formats have specific homes. Use this feature at your own "
      "risk; follow the naming and separator conventions exactly as you see them, or you could end up with "
      "unintended consequences. If you delete this file, the next time you run the Plugin Manager for any QV "
      "product, a new one with the default locations will be written.";

/** The slots in the order their attributes are written; reading goes by name. */
std::array<int, numFormatSlots> writtenSlotOrder()
{
    std::array<int, numFormatSlots> order {};
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        jassert (formatRows[slot].settingsPlace >= 0 && formatRows[slot].settingsPlace < numFormatSlots);
        order[(size_t) formatRows[slot].settingsPlace] = slot;
    }
    return order;
}

/** Why the file's contents were not read, in words the log can carry. */
juce::String refusalWords (const FileTrust::TrustedRead& read)
{
    using Refusal = FileTrust::TrustedRead::Refusal;
    switch (read.refusal)
    {
        case Refusal::none:             break;
        case Refusal::folderNotTrusted: return "its folder is not one to trust: " + read.systemText;
        case Refusal::cannotOpen:
        case Refusal::cannotRead:       return read.systemText;
        case Refusal::notAPlainFile:    return "it is not a plain file";
        case Refusal::othersCanChange:  return SystemError::othersCanChange ("it");
        case Refusal::tooLarge:         return "it is larger than " + juce::String (SettingsFile::maxBytes / 1024) + " KB";
    }
    return {};
}

enum class MakeFolders { no, yes };

/** Reads the file's folders into folders; why the file was ignored, or nothing. */
juce::String read (const juce::File& file, InstallFolders& folders, MakeFolders makeFolders)
{
    // Anyone who could have written the file could steer where the elevated installer writes
    // and what it removes; it is judged by the handle it is read through.
    const auto trusted = FileTrust::readTrustedFile (file, SettingsFile::maxBytes);
    if (! trusted.contents.has_value())
        return refusalWords (trusted);

    juce::String whyIgnored;
    const auto chosen = SettingsFile::parse (*trusted.contents, &whyIgnored);
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        const auto& folder = chosen[(size_t) slot];
        if (folder == juce::File())
            continue;
        // Made only below a folder that users cannot change; a pass into a folder that is not
        // trusted fails, saying why.
        if (makeFolders == MakeFolders::yes && tooLongForWindows (folder).isEmpty() && ! FileSystem::pathExists (folder))
            FileTrust::makeFolder (folder);
        folders[(size_t) slot] = folder;
    }
    return whyIgnored;
}

void write (const juce::File& file, const InstallFolders& folders, FileOperations& operations)
{
    if (FileTrust::checkFolder (file.getParentDirectory()).failed())
        return;     // a file that users could swap is no file to write

    juce::XmlElement xml (rootElement);
    xml.setAttribute (noteAttribute, noteText);
    for (const int slot : writtenSlotOrder())
        xml.setAttribute (settingsAttribute (slot), SystemFolders::toWindowsPath (folders[(size_t) slot]));
    const auto text = xml.toString().toStdString();

    // Written beside the target and moved into place only if nothing is there by then, so a
    // reader never sees half a file and a file another installer wrote meanwhile is kept.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        const auto out = operations.createFile (temporary.getFile());
        if (out->status().failed() || out->write (text.data(), text.size()).failed() || operations.flush (*out).failed())
            return;
    }
    operations.rename (temporary.getFile(), file);
}
juce::String notUsed (const juce::File& file, const juce::String& whyIgnored)
{
    return whyIgnored.isEmpty() ? juce::String() : "the settings file " + file.getFullPathName() + " was not used: " + whyIgnored;
}
} // namespace

InstallFolders SettingsFile::parse (const juce::MemoryBlock& contents, juce::String* whyIgnored)
{
    InstallFolders chosen;
    const auto ignored = [&] (const char* why)
    {
        if (whyIgnored != nullptr)
            *whyIgnored = why;
        return chosen;
    };

    // UTF-16 after its byte order mark, else UTF-8, as the framework reads a text file; bytes
    // that are not exactly that are no settings file.
    const auto text = StrictText::decode (contents.getData(), contents.getSize());
    if (! text.has_value())
        return ignored ("it is neither UTF-8 nor UTF-16 text");

    const auto attributes = SettingsDocument::rootAttributes (*text);
    if (! attributes.has_value())
        return ignored ("it is not well-formed XML, or it declares a document type");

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
    return commonAppData.getChildFile (MakerInfo::name());
}

juce::String SettingsFile::apply (const juce::File& settingsFolder, InstallFolders& folders, FileOperations& operations)
{
    const auto file = settingsFolder.getChildFile (fileName);
    if (! file.existsAsFile())
    {
        write (file, folders, operations);
        return {};
    }
    return notUsed (file, read (file, folders, MakeFolders::yes));
}

juce::String SettingsFile::applyReadOnly (const juce::File& settingsFolder, InstallFolders& folders)
{
    const auto file = settingsFolder.getChildFile (fileName);
    return file.existsAsFile() ? notUsed (file, read (file, folders, MakeFolders::no)) : juce::String();
}
