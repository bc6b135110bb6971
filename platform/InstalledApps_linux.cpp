#include "InstalledApps.h"

#include "FileSystem.h"
#include "FileWriter.h"
#include "SystemError.h"

namespace
{
juce::File entryFile (const juce::File& folder, const juce::String& key)
{
    return folder.getChildFile (key + ".entry");
}

/** What a killed write left beside the entry. */
void removeWorkingCopies (const juce::File& entry)
{
    for (const auto& copy : FileSystem::workingCopiesOf (entry))
        FileSystem::removeTree (copy);
}
} // namespace

juce::Result InstalledApps::write (const juce::File& linuxFolder, const juce::String& key, const juce::NamedValueSet& values)
{
    auto* object = new juce::DynamicObject();
    for (const auto& value : values)
        object->setProperty (value.name, value.value);
    const auto text = juce::JSON::toString (juce::var (object)) + "\n";

    // Written whole beside it, every write checked, and renamed over it: a reader never sees half
    // an entry, and a full disk leaves the old one.
    const auto entry = entryFile (linuxFolder, key);
    const auto staging = FileSystem::workingCopy (entry, FileSystem::WorkingCopy::staging);
    removeWorkingCopies (entry);
    auto result = [&]
    {
        FileWriter out (staging);
        if (out.status().failed())
            return out.status();
        if (const auto written = out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()); written.failed())
            return written;
        return out.finish();
    }();
    if (result.wasOk() && ! FileSystem::moveReplacing (staging, entry))
        result = SystemError::lastError ("write", entry);
    if (result.failed())
        FileSystem::removeTree (staging);
    return result;
}

juce::Result InstalledApps::remove (const juce::File& linuxFolder, const juce::String& key)
{
    const auto file = entryFile (linuxFolder, key);
    removeWorkingCopies (file);
    return ! file.exists() || file.deleteFile() ? juce::Result::ok() : SystemError::lastError ("remove", file);
}

juce::NamedValueSet InstalledApps::read (const juce::File& linuxFolder, const juce::String& key)
{
    const auto file = entryFile (linuxFolder, key);
    juce::NamedValueSet values;
    const auto parsed = file.existsAsFile() ? juce::JSON::parse (file) : juce::var();
    if (auto* object = parsed.getDynamicObject())
        values = object->getProperties();
    return values;
}
