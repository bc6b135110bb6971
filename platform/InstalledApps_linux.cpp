#include "InstalledApps.h"

namespace
{
juce::File entryFile (const juce::File& folder, const juce::String& key)
{
    return folder.getChildFile (key + ".entry");
}
} // namespace

bool InstalledApps::write (const juce::File& linuxFolder, const juce::String& key, const juce::NamedValueSet& values)
{
    auto* object = new juce::DynamicObject();
    for (const auto& value : values)
        object->setProperty (value.name, value.value);
    // Written beside and renamed into place: a reader never sees half an entry.
    return entryFile (linuxFolder, key).replaceWithText (juce::JSON::toString (juce::var (object)) + "\n");
}

bool InstalledApps::remove (const juce::File& linuxFolder, const juce::String& key)
{
    const auto file = entryFile (linuxFolder, key);
    return ! file.exists() || file.deleteFile();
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
