#include "AppsEntry.h"

#include "FileSystem.h"
#include "FileTrust.h"
#include "FileVersion.h"
#include "FileWriter.h"
#include "FormatCheck.h"
#include "InstalledApps.h"
#include "InstallerInfo.h"
#include "MakerInfo.h"
#include "OwnExecutable.h"
#include "ProductInfo.h"

#include <cstring>

namespace
{
/** The name of a kept copy that is on its way out, after its own. */
constexpr const char* leftoverMark = ".qv-leftover-";

/** The bytes of a bundle, its links not followed. */
juce::uint64 sizeOf (const juce::File& bundle)
{
    if (! FileSystem::isRealFolder (bundle))
        return bundle.existsAsFile() ? (juce::uint64) bundle.getSize() : 0;
    juce::uint64 total = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (bundle, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        total += (juce::uint64) entry.getFileSize();
    return total;
}

bool anyInstalled (const InstalledSnapshot& snapshot)
{
    return std::any_of (shippedSlots.begin(), shippedSlots.end(), [&] (int slot) { return snapshot[(size_t) slot].installed; });
}

/** The version the entry shows: the product's, as winget's manifest names it, where a copy is
    the carried one; else the newest one installed, as read.
*/
juce::String shownVersion (const InstalledSnapshot& snapshot)
{
    juce::String newest;
    for (const auto slot : shippedSlots)
    {
        const auto& version = snapshot[(size_t) slot].libraryVersion;
        if (! snapshot[(size_t) slot].installed || version.isEmpty())
            continue;
        if (sameVersion (version, carriedFileVersion()))
            return ProductInfo::version();
        if (newest.isEmpty() || isNewerVersion (version, newest))
            newest = version;
    }
    return newest.isNotEmpty() ? newest : ProductInfo::version();
}

/** Whether a file holds exactly these bytes: its size, then its contents, part by part, up to
    the first that differs.
*/
bool holds (const juce::File& file, const juce::uint8* bytes, juce::uint64 size)
{
    if (! file.existsAsFile() || (juce::uint64) file.getSize() != size)
        return false;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    std::vector<char> chunk (1 << 20);
    juce::uint64 compared = 0;
    for (int got; (got = in.read (chunk.data(), (int) chunk.size())) > 0; compared += (juce::uint64) got)
        if ((juce::uint64) got > size - compared || std::memcmp (chunk.data(), bytes + compared, (size_t) got) != 0)
            return false;
    return compared == size;
}

/** Puts this installer at the kept copy's place: written whole beside it, then renamed over it. */
juce::Result keepThisInstaller (const juce::File& kept, const OwnExecutable& own)
{
    if (const auto folder = FileTrust::makeFolder (kept.getParentDirectory()); folder.failed())
        return folder;
    const auto fresh = kept.getSiblingFile (kept.getFileName() + ".new");
    fresh.deleteFile();
    {
        FileWriter out (fresh);
        if (out.status().failed())
            return out.status();
        if (const auto written = out.write (own.data(), (size_t) own.size()); written.failed())
            return written;
        // Not flushed: a copy that a power cut cuts short is not this installer, and the next
        // pass puts it back.
        if (const auto closed = out.close(); closed.failed())
            return closed;
    }
    fresh.setExecutePermission (true);
    return fresh.moveFileTo (kept) ? juce::Result::ok() : juce::Result::fail ("cannot put the installer at " + kept.getFullPathName());
}
} // namespace

juce::File AppsEntry::keptInstaller (const InstallSession& session)
{
   #if JUCE_WINDOWS
    const juce::String name = "qv_installer.exe";
   #else
    const juce::String name = "qv_installer";
   #endif
    return session.administratorsFolder.getChildFile (session.productName).getChildFile (name);
}

juce::NamedValueSet AppsEntry::valuesFor (const InstallSession& session, const InstalledSnapshot& snapshot)
{
    const auto kept = keptInstaller (session);
    juce::uint64 bytes = (juce::uint64) juce::jmax ((juce::int64) 0, kept.getSize());
    for (const auto slot : shippedSlots)
        if (snapshot[(size_t) slot].installed)
            bytes += sizeOf (snapshot[(size_t) slot].path);

    const auto program = "\"" + kept.getFullPathName() + "\"";
    juce::NamedValueSet values;
    values.set ("DisplayName", session.productName);
    values.set ("DisplayVersion", shownVersion (snapshot));
    values.set ("Publisher", MakerInfo::company());
    values.set ("DisplayIcon", kept.getFullPathName() + ",0");
    values.set ("EstimatedSize", (int) ((bytes + 1023) / 1024));
    values.set ("InstallLocation", session.administratorsFolder.getFullPathName());
    values.set ("URLInfoAbout", ProductInfo::pageUrl());
    values.set ("HelpLink", "mailto:" + ProductInfo::supportEmail());
    values.set ("NoModify", 1);
    values.set ("NoRepair", 1);
    // A person who uninstalls from the list sees what goes, and how it went.
    values.set ("UninstallString", program + " --uninstall-window");
    values.set ("QuietUninstallString", program + " --uninstall all --quiet");
    return values;
}

juce::String AppsEntry::reconcile (const InstallSession& session, const InstalledSnapshot& after)
{
    const auto kept = keptInstaller (session);
    juce::StringArray problems;
    if (anyInstalled (after))
    {
        juce::Result mapped = juce::Result::ok();
        const auto own = OwnExecutable::map (mapped);
        // A newer installer of the product kept there stays; this one is copied only when it is
        // not the kept one already.
        const bool keptIsNewer = isNewerVersion (fileVersion (kept), InstallerInfo::version());
        if (own == nullptr)
            problems.add ("the installer could not be kept: " + mapped.getErrorMessage());
        else if (! keptIsNewer && ! holds (kept, own->data(), own->size()))
            if (const auto put = keepThisInstaller (kept, *own); put.failed())
                problems.add ("the installer could not be kept: " + put.getErrorMessage());
        // An uninstall from the entry's own string left it to go at the restart: it stays.
        FileSystem::cancelRemovalAtRestart (kept.getParentDirectory());
        // What an earlier uninstall or a killed pass left beside it.
        for (const auto& left : kept.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*" + juce::String (leftoverMark) + "*"))
            FileSystem::removeTree (left);
        if (! InstalledApps::write (session.administratorsFolder, MakerInfo::appsEntryKey(), valuesFor (session, after)))
            problems.add ("the entry among the installed apps could not be written");
    }
    else
    {
        if (! InstalledApps::remove (session.administratorsFolder, MakerInfo::appsEntryKey()))
            problems.add ("the entry among the installed apps could not be removed");
        // The kept copy goes last. While it runs (the entry's own string started it) it is moved
        // aside first and goes from there at the next restart, so that an install before then
        // puts a new copy in its place that the restart leaves alone.
        const auto folder = kept.getParentDirectory();
        if (FileSystem::pathExists (folder))
        {
            const auto aside = kept.getSiblingFile (kept.getFileName() + leftoverMark
                                                    + FileSystem::uniqueSuffix());
            const bool movedAside = FileSystem::pathExists (kept) && FileSystem::moveWithoutReplacing (kept, aside, FileSystem::WhileHeld::giveUp);
            if (! FileSystem::removeTree (folder) && ! FileSystem::removeAtRestart (movedAside ? aside : folder))
                problems.add ("the kept installer " + kept.getFullPathName() + " could not be removed");
        }
    }
    return problems.joinIntoString ("; ");
}
