/*
 * Splits an archive entry's name at either separator and puts each part through the same tests on
 * Windows and Linux. check comes first and returns the wording of the first problem it meets;
 * partsBelowBundle then splits with the same helper, so both see the same parts. Only the text is
 * examined, never the disk.
 */
#include "EntryName.h"

namespace
{
juce::StringArray allParts (const juce::String& entryName)
{
    // Empty parts are kept, so "a//b" still shows its gap to check. A folder's closing separator
    // yields one empty part, removed below: "a/b/" gives "a" and "b".
    auto parts = juce::StringArray::fromTokens (entryName.replaceCharacter ('/', '\\'), "\\", {});
    if (parts.size() > 1 && EntryName::isFolder (entryName))
        parts.remove (parts.size() - 1);
    return parts;
}

bool isDeviceName (const juce::String& part)
{
    // Windows opens a device for these whatever the extension, and ignores trailing spaces.
    static const juce::StringArray devices { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
    // Cutting at the first dot and then trimming turns "nul .tar.gz" into "NUL".
    const auto base = part.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (devices.contains (base))
        return true;

    const bool numbered = base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT"));
    const auto digit = base.getLastCharacter();
    // The three codes are the superscript digits one, two and three, which Windows also accepts as
    // port numbers.
    return numbered && (juce::CharacterFunctions::isDigit (digit) || digit == 0xb9 || digit == 0xb2 || digit == 0xb3);
}

juce::String problemWithPart (const juce::String& part)
{
    if (part.isEmpty() || part == ".")
        return "has an empty or '.' part";
    if (part == "..")
        return "climbs out of its folder with '..'";
    if (part.containsChar (':'))
        return "has a ':' in a name (an alternate data stream on Windows)";
    for (const auto c : part)
        if (c < 0x20 || c == 0x7f)
            return "has a control character in a name";
    if (part.containsAnyOf ("<>\"|?*"))
        return "has a character Windows does not allow in names";
    if (part.startsWithChar ('~'))
        return "has a name starting with '~' (a home folder on Linux)";
    if (part.endsWithChar ('.') || part.endsWithChar (' '))
        return "has a name ending with a dot or a space, which Windows drops";
    if (isDeviceName (part))
        return "names a Windows device (\"" + part + "\")";
    return {};
}
} // namespace

bool EntryName::isFolder (const juce::String& entryName)
{
    return entryName.endsWithChar ('/') || entryName.endsWithChar ('\\');
}

juce::Result EntryName::check (const juce::String& entryName, const juce::String& bundleName)
{
    const bool drive = entryName.length() >= 2 && juce::CharacterFunctions::isLetter (entryName[0]) && entryName[1] == ':';
    if (entryName.isEmpty() || entryName.startsWithChar ('/') || entryName.startsWithChar ('\\') || drive)
        return juce::Result::fail ("is an absolute path");

    const auto parts = allParts (entryName);
    // Looked for ahead of the bundle's name, so that "../x" is reported as climbing out and not as
    // lying under the wrong top-level name.
    for (const auto& part : parts)
        if (part == "..")
            return juce::Result::fail (problemWithPart (part));
    // The name is not empty here, so there is a first part. The comparison is case-sensitive.
    if (parts[0] != bundleName)
        return juce::Result::fail ("does not lie below the top-level name \"" + bundleName + "\"");
    for (const auto& part : parts)
        if (const auto problem = problemWithPart (part); problem.isNotEmpty())
            return juce::Result::fail (problem);
    return juce::Result::ok();
}

juce::StringArray EntryName::partsBelowBundle (const juce::String& entryName)
{
    auto parts = allParts (entryName);
    parts.remove (0);
    return parts;
}
