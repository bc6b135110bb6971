#include "VerifyReport.h"

#include "FormatTable.h"
#include "JsonText.h"
#include "PrintableText.h"

namespace
{
/** {"count": 7, "names": ["first", …]}, or null when nothing was compared. */
juce::var namesOrNull (const FormatCheck& check, const BundleCheck::Names& names)
{
    if (check.state != FormatCheck::State::intact && check.state != FormatCheck::State::damaged)
        return {};
    juce::Array<juce::var> shown;
    for (const auto& name : names.first)
        shown.add (name);
    auto* object = new juce::DynamicObject();
    object->setProperty ("count", names.count);
    object->setProperty ("names", shown);
    return juce::var (object);
}

/** The JSON's name for a verdict: one word a script can match. */
const char* jsonName (FormatCheck::State state)
{
    switch (state)
    {
        case FormatCheck::State::notInstalled:  return "not_installed";
        case FormatCheck::State::otherVersion:  return "other_version";
        case FormatCheck::State::intact:        return "intact";
        case FormatCheck::State::damaged:       return "damaged";
        case FormatCheck::State::notCompared:   return "not_compared";
        case FormatCheck::State::notTrusted:    return "not_trusted";
    }
    return "not_compared";
}

juce::var jsonOf (const FormatCheck& check)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("format", formatNames[check.slot]);
    entry->setProperty ("installed", check.installed());
    entry->setProperty ("version", JsonText::orNull (check.version));
    entry->setProperty ("carried_version", check.carriedVersion);
    entry->setProperty ("intact", check.state == FormatCheck::State::intact);
    entry->setProperty ("changed", namesOrNull (check, check.differences.changed));
    entry->setProperty ("missing", namesOrNull (check, check.differences.missing));
    entry->setProperty ("extra", namesOrNull (check, check.differences.extra));
    entry->setProperty ("open_to_users", namesOrNull (check, check.differences.openToUsers));
    entry->setProperty ("state", juce::String (jsonName (check.state)));
    entry->setProperty ("path", check.path.getFullPathName());
    const bool hasReason = check.state == FormatCheck::State::notCompared || check.state == FormatCheck::State::notTrusted;
    entry->setProperty ("reason", hasReason ? juce::var (check.reason) : juce::var());
    return juce::var (entry);
}

juce::String lineOf (const FormatCheck& check)
{
    const auto version = check.version.isNotEmpty() ? "; " + check.version : juce::String();
    return PrintableText::escapeControls (formatNames[check.slot] + ": " + check.words() + version + " at " + check.path.getFullPathName());
}
} // namespace

juce::String VerifyReport::text (const std::vector<FormatCheck>& checks, bool json)
{
    juce::Array<juce::var> formats;
    juce::StringArray lines;
    for (const auto& check : checks)
    {
        if (json)
            formats.add (jsonOf (check));
        else
            lines.add (lineOf (check));
    }
    return json ? JsonText::write (formats) : lines.joinIntoString ("\n");
}
