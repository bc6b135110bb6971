#include "SystemError.h"

#include "ListInWords.h"

#include <set>

namespace
{
thread_local const SystemError::ShownAs* innermost = nullptr;
} // namespace

SystemError::ShownAs::ShownAs (const juce::File& a, const juce::File& s) : actual (a), shown (s), outer (innermost)
{
    innermost = this;
}

SystemError::ShownAs::~ShownAs()
{
    // These objects must end in the reverse order of their making, on the thread that made them,
    // or the chain would point to a dead one.
    jassert (innermost == this);
    innermost = outer;
}

SystemError::ShownAs::Carried::Carried (const ShownAs* from) : previous (innermost)
{
    innermost = from;
}

SystemError::ShownAs::Carried::~Carried()
{
    innermost = previous;
}

const SystemError::ShownAs* SystemError::ShownAs::here()
{
    return innermost;
}

juce::File SystemError::ShownAs::apply (const juce::File& path)
{
    // The innermost match wins and its result is not mapped again. With actual /a/tmp and shown
    // /a/X, /a/tmp/f reads as /a/X/f.
    for (auto* s = innermost; s != nullptr; s = s->outer)
    {
        if (path == s->actual)
            return s->shown;
        if (path.isAChildOf (s->actual))
            return s->shown.getChildFile (path.getRelativePathFrom (s->actual));
    }
    return path;
}

juce::File SystemError::fileInTheWay (const juce::File& path)
{
    auto blocking = path;
    // Climbs until the root, which is its own parent, overwriting blocking on the way, so the
    // outermost file wins: for /a/b/c with /a a file, the result is /a.
    for (auto f = path; f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.existsAsFile())
            blocking = f;
    return blocking;
}

juce::String SystemError::fileWhereFolderBelongs (const juce::File& path)
{
    return "a file stands where a folder belongs: " + path.getFullPathName();
}

juce::String SystemError::othersCanChange (const juce::String& path)
{
    return "users other than administrators can change " + path;
}

juce::String SystemError::nameOf (const FileHolders::Holder& holder)
{
    // A program name that only repeats the application's, whatever the case, is not shown twice.
    if (holder.appName.isEmpty() || holder.appName.equalsIgnoreCase (holder.program))
        return holder.program.isNotEmpty() ? holder.program : holder.appName;
    return holder.program.isEmpty() ? holder.appName : holder.appName + " (" + holder.program + ")";
}

juce::String SystemError::words (const Report& report)
{
    const auto path = ShownAs::apply (report.path);
    const auto name = path.getFullPathName();

    if ((report.kind == Kind::inUse || report.kind == Kind::heldFolder) && ! report.holders.empty())
    {
        // The names are whatever the holding programs chose to call themselves: a few are shown,
        // each cut to a bounded length, however many programs hold the file.
        std::set<juce::String> seen;
        juce::StringArray names;
        for (const auto& holder : report.holders)
            if (const auto holderName = nameOf (holder); seen.insert (holderName).second && names.size() < maxHoldersNamed)
                names.add (holderName.length() <= maxHolderNameLength
                               ? holderName
                               : holderName.substring (0, maxHolderNameLength - 1) + juce::String::fromUTF8 ("\xe2\x80\xa6"));
        if (const auto more = (int) seen.size() - names.size(); more > 0)
            names.add (juce::String (more) + " more");
        return name + " is in use by " + listInWords (names) + ": close " + (names.size() == 1 ? "it" : "them") + " and try again";
    }

    switch (report.kind)
    {
        case Kind::diskFull:                return "the disk is full: there is no room to write " + name;
        case Kind::accessDenied:            return "access denied to " + name;
        case Kind::heldFolder:              return "access denied to " + name + "; a program may be holding a file in it";
        case Kind::inUse:                   return name + " is in use by another program";
        case Kind::fileWhereFolderBelongs:  return fileWhereFolderBelongs (path);
        case Kind::readOnlyDisk:            return name + " is on a disk that cannot be written";
        case Kind::other:                   break;
    }
    return "cannot " + report.doing + " " + name + ": " + report.systemText;
}

juce::Result SystemError::lastError (const juce::String& doing, const juce::File& path)
{
    return juce::Result::fail (words (lastReport (doing, path)));
}

juce::Result SystemError::describe (int code, const juce::String& doing, const juce::File& path)
{
    return juce::Result::fail (words (reportOf (code, doing, path)));
}
