/*
 * Decides whether the entry names of an archive can be unpacked on Windows below one bundle
 * folder. A name is cut into parts at either separator and the parts are held against the naming
 * rules; the first rule found broken gives the text. The search for twins takes the names that
 * pass and records the paths they reach, folders above them included, under their upper-cased
 * form, so one pass finds two entries that meet at one path.
 */
#include "EntryName.h"

#include "NameCase.h"

#include <unordered_map>

namespace
{
juce::StringArray allParts (const juce::String& entryName)
{
    // Empty parts are kept, so a//b gives three parts and is refused for the empty one. A closing
    // separator leaves an empty part too, which is taken off below: a/b/ gives a and b.
    auto parts = juce::StringArray::fromTokens (entryName.replaceCharacter ('/', '\\'), "\\", {});
    if (parts.size() > 1 && EntryName::isFolder (entryName))
        parts.remove (parts.size() - 1);
    return parts;
}

bool isDeviceName (const juce::String& part)
{
    // Windows opens a device for these whatever the extension, and ignores trailing spaces.
    static const juce::StringArray devices { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
    // Most names are longer than any device's before their first dot: told without a copy.
    int baseLength = 0;
    // Spaces are not counted, or NUL followed by six spaces would pass for a long name. The count
    // stops at 8, one more than CONOUT$ has.
    for (auto c = part.getCharPointer(); ! c.isEmpty() && *c != '.' && baseLength <= 7; ++c)
        baseLength += *c == ' ' ? 0 : 1;
    if (baseLength > 7)
        return false;
    const auto base = part.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (devices.contains (base))
        return true;

    // COM1.txt is cut to COM1 and matches; COM10 has five characters and does not. The three codes
    // are the superscript digits 1, 2 and 3, which Windows takes for port numbers too.
    const bool numbered = base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT"));
    const auto digit = base.getLastCharacter();
    return numbered && (juce::CharacterFunctions::isDigit (digit) || digit == 0xb9 || digit == 0xb2 || digit == 0xb3);
}

juce::String problemWithPart (const juce::String& part)
{
    // Names made of one or two dots are told first: the rule on closing dots further down would
    // match them too and give another reason.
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
    // An empty name has to stop here, as it has no parts and parts[0] is read below.
    if (entryName.isEmpty() || entryName.startsWithChar ('/') || entryName.startsWithChar ('\\') || drive)
        return juce::Result::fail ("is an absolute path");

    const auto parts = allParts (entryName);
    // Looked for ahead of the top-level name, so that ../x is reported as climbing out and not as
    // lying elsewhere.
    for (const auto& part : parts)
        if (part == "..")
            return juce::Result::fail (problemWithPart (part));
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

juce::Result EntryName::checkNoTwins (const ZipDirectory& directory, const juce::String& bundleName)
{
    /** What is at one path below the bundle, as the first entry that reached it spelled it. */
    struct Taken
    {
        juce::String spelling;
        size_t entry;
        bool folder, named;     // named: by an entry of its own, not only as a folder above one
    };
    std::unordered_map<std::string, Taken> taken;     // by the path as Windows compares it

    const auto& entries = directory.entries;
    const auto twins = [&] (size_t later, const Taken& earlier, const juce::String& spelling, bool folder)
    {
        // The earlier entry may only have passed through this path: for the folder x it can be the
        // entry of a file x/a.
        const auto& other = entries[earlier.entry].name;
        if (earlier.spelling != spelling)
            return ZipDirectory::damagedEntry (entries[later], "and entry \"" + other + "\" name one "
                                               + (folder && earlier.folder ? "folder" : "file")
                                               + " on Windows, which does not tell names apart by their case");
        if (folder != earlier.folder)
            return ZipDirectory::damagedEntry (entries[later], "and entry \"" + other + "\" take one name for a file and a folder");
        return ZipDirectory::damagedEntry (entries[later], "is in the archive twice");
    };

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& name = entries[i].name;
        if (check (name, bundleName).failed())
            continue;
        const auto parts = partsBelowBundle (name);
        const bool folder = isFolder (name);
        // The folders above it, nearest first, up to one an earlier entry has reached already
        // as it is spelled here: the ones above that were looked at then.
        for (int depth = parts.size() - 1; depth >= 0; --depth)
        {
            // Depth 0 gives the empty path, the bundle itself, so a bundle entered as a file
            // clashes with an entry below it.
            const auto spelling = juce::StringArray (parts.begin(), depth).joinIntoString ("/");
            const auto [at, isNew] = taken.insert ({ NameCase::foldedAsWindows (spelling).toStdString(), { spelling, i, true, false } });
            if (isNew)
                continue;
            // insert leaves an existing record alone, so the spelling compared with is the first
            // entry's.
            if (! at->second.folder || at->second.spelling != spelling)
                return twins (i, at->second, spelling, true);
            break;
        }
        const auto spelling = parts.joinIntoString ("/");
        const auto [at, isNew] = taken.insert ({ NameCase::foldedAsWindows (spelling).toStdString(), { spelling, i, folder, true } });
        if (isNew)
            continue;
        // A folder known only from entries below it may still get one entry of its own: after x/a,
        // the entry x/ passes and sets named, and a second x/ is a twin.
        if (at->second.named || ! at->second.folder || ! folder || at->second.spelling != spelling)
            return twins (i, at->second, spelling, folder);
        at->second.named = true;
    }
    return juce::Result::ok();
}
