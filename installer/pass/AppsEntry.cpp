#include "AppsEntry.h"

#include "FileSystem.h"
#include "FileVersion.h"
#include "FormatCheck.h"
#include "InstalledApps.h"
#include "InstallerInfo.h"
#include "MakerInfo.h"
#include "ProductInfo.h"
#include "Steps.h"

#include <cstring>

namespace
{
using FileSystem::WorkingCopy;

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

/** Writes a staging copy of the program to keep beside the kept one: whole, or not at all. */
StepResult writeStaging (const juce::File& staging, const Resource& program, FileOperations& operations)
{
    operations.remove (staging);
    const auto out = operations.createFile (staging);
    if (const auto created = FileOperations::created (*out); created.failed())
        return created;
    if (const auto written = operations.write (*out, program.data, program.size); written.failed())
        return written;
    // Not flushed: a copy that a power cut cuts short is not this installer, and the next pass
    // puts it back.
    return operations.close (*out);
}

/** Puts the program to keep at the kept copy's place: written whole beside it, then renamed over
    it in one step, so that a pass killed at any moment leaves the old copy or the new one at the
    place the entry names. What was written in part goes.
*/
StepResult keepProgram (const juce::File& kept, const Resource& program, FileOperations& operations)
{
    if (const auto folder = operations.makeInstallFolder (kept.getParentDirectory()); folder.failed())
        return folder;
    const auto staging = FileSystem::workingCopy (kept, WorkingCopy::staging);
    auto put = writeStaging (staging, program, operations);
   #if ! JUCE_WINDOWS
    // Windows runs a file by its name alone.
    if (put.wasOk() && ! staging.setExecutePermission (true))
        put = StepResult::fail (FailureKind::other, "cannot make " + staging.getFullPathName() + " a program");
   #endif
    if (put.wasOk())
        put = operations.replace (staging, kept);
    if (put.failed())
        operations.remove (staging);
    return put;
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

namespace
{
/** A reconciling's steps and what they share. */
struct Reconciling
{
    const InstallSession& session;
    const InstalledSnapshot& after;
    FileOperations& operations;
    const juce::File kept = AppsEntry::keptInstaller (session);
};

StepResult failure (const juce::String& words)  { return StepResult::fail (FailureKind::other, words); }

/** With a format installed: the kept copy in place, then the entry that runs it. Keeping has no
    undo: the old copy or the new serves the entry alike. With none: the entry, then the copy it
    ran, so that an entry never names a program that is gone.
*/
Steps::List stepsOf (Reconciling& r)
{
    const auto& kept = r.kept;
    if (anyInstalled (r.after))
        return {
            { "clear away what was left beside the kept installer", [&kept]
              {
                  // An uninstall from the entry's own string left it to go at the restart: it stays.
                  FileSystem::cancelRemovalAtRestart (kept.getParentDirectory());
                  // What an earlier uninstall or a killed pass left beside it (earlier versions
                  // wrote their copy beside it under a name of their own).
                  for (const auto& left : FileSystem::workingCopiesOf (kept))
                      FileSystem::removeTree (left);
                  FileSystem::removeTree (kept.getSiblingFile (kept.getFileName() + ".new"));
                  return StepResult::ok();
              } },
            { "keep the installer", [&r, &kept]
              {
                  // A newer installer of the product kept there stays; this one's lean copy is
                  // kept only when it is not the kept one already.
                  const auto program = programToKeep();
                  if (program.data == nullptr)
                      return failure ("the installer could not be kept: " + payloadArchivesStatus().getErrorMessage());
                  if (isNewerVersion (fileVersion (kept), InstallerInfo::version())
                      || holds (kept, reinterpret_cast<const juce::uint8*> (program.data), program.size))
                      return StepResult::ok();
                  const auto put = keepProgram (kept, program, r.operations);
                  return put.wasOk() ? put : failure ("the installer could not be kept: " + put.getErrorMessage());
              } },
            // Only once the program its uninstall strings run is in place.
            { "write the entry", [&r]
              {
                  const auto written = InstalledApps::write (r.session.administratorsFolder, MakerInfo::appsEntryKey(),
                                                             AppsEntry::valuesFor (r.session, r.after));
                  return written.wasOk() ? StepResult::ok()
                                         : failure ("the entry among the installed apps could not be written: " + written.getErrorMessage());
              } },
        };
    return {
        { "remove the entry", [&r]
          {
              const auto removed = InstalledApps::remove (r.session.administratorsFolder, MakerInfo::appsEntryKey());
              return removed.wasOk() ? StepResult::ok()
                                     : failure ("the entry among the installed apps could not be removed: " + removed.getErrorMessage());
          } },
        { "remove the kept installer", [&kept]
          {
              // While it runs (the entry's own string started it) it is moved aside first and goes
              // from there at the next restart, so that an install before then puts a new copy in
              // its place that the restart leaves alone.
              const auto folder = kept.getParentDirectory();
              if (! FileSystem::pathExists (folder))
                  return StepResult::ok();
              const auto aside = FileSystem::workingCopy (kept, WorkingCopy::leftover);
              const bool movedAside = FileSystem::pathExists (kept) && FileSystem::moveWithoutReplacing (kept, aside, FileSystem::WhileHeld::giveUp);
              if (FileSystem::removeTree (folder) || FileSystem::removeAtRestart (movedAside ? aside : folder))
                  return StepResult::ok();
              return failure ("the kept installer " + kept.getFullPathName() + " could not be removed");
          } },
    };
}
} // namespace

juce::StringArray AppsEntry::stepNames (const InstallSession& session, const InstalledSnapshot& after)
{
    Reconciling r { session, after, FileOperations::system() };
    return Steps::names (stepsOf (r));
}

juce::String AppsEntry::reconcile (const InstallSession& session, const InstalledSnapshot& after, FileOperations& operations)
{
    Reconciling r { session, after, operations };
    return Steps::run (stepsOf (r)).getErrorMessage();
}
