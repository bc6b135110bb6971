// Every failure a user meets comes with its reason, the same words wherever they see it: on the
// command line, in its JSON, in the maker's log and on the window's result panel. Each case
// makes the failure for real, then fails the same format through every front end.

#include "CommandLine.h"
#include "InstallPass.h"
#include "InstalledState.h"
#include "MainComponent.h"
#include "PassLock.h"
#include "PassLog.h"
#include "ResultPanel.h"
#include "ScreenDriver.h"
#include "SettingsFile.h"
#include "SystemFolders.h"
#include "ScreenUnderTest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <fcntl.h>
 #include <sys/ioctl.h>
 #include <unistd.h>
#elif JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{

juce::File settingsFile() { return makerFolder().getChildFile (SettingsFile::fileName); }
juce::File logFile()      { return makerLog(); }

/** The bundle path a pass started now would use, with the settings file as it is. */
juce::File sessionBundle (int slot)
{
    // Starting a session takes the settings file into account, so with an AAX_Path in it the
    // result lies below that folder, where defaultInstallFolders would still give the standard
    // one.
    return bundleFile (slot, InstallSession::begin (product).installFolders, product);
}

/** What a failure leaves in place while the front ends meet it, undone in reverse order. */
struct Arrangement
{
    // Later steps may rest on earlier ones, so the last undo is run first. The destructor also
    // runs when an assertion leaves the test early, so no mount, lock or flag outlives its case.
    ~Arrangement()
    {
        for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo)
            (*undo)();
    }

    std::vector<std::function<void()>> undos;
    juce::String skipped;      // why this machine cannot make the failure, if it cannot
};

/** A reason the front ends must show: whole, or (for a path the engine chose) its start. */
struct Expected
{
    juce::String words;
    bool wholeReason = true;

    /** The pass could not start at all: the command line says so once, on standard error. */
    bool passCannotStart = false;

    /** The reason names what the user knows, never the engine's staging or leftover copies. */
    bool matches (const juce::String& reason) const
    {
        // With wholeReason false only the start counts: "no room to write <bundle>" also accepts a
        // path further down in that bundle. A ".qv-" anywhere in the text fails the match in both
        // modes.
        return (wholeReason ? reason == words : reason.startsWith (words)) && ! reason.contains (".qv-");
    }
};

/** The line of a log record about one format. */
juce::String formatLine (const juce::String& record, int slot)
{
    for (const auto& line : juce::StringArray::fromLines (record))
        if (line.startsWith (juce::String (formatNames[slot]) + ": "))
            return line;
    // An empty line fails the caller's startsWith check, so a format missing from the record is
    // reported as a failure.
    return {};
}
} // namespace

TEST (FailureReasons, EveryFrontEndAndTheLogGiveTheSameReason)
{
    struct Case
    {
        const char* what;
        int slot;
        const char* kind;      // as the JSON names it
        int exitCode;          // the code a deployment tool acts on for that kind
        std::function<Expected (Arrangement&)> arrange;
    };

    const auto folder = [] (int slot) { return defaultInstallFolders()[(size_t) slot]; };
    const Case cases[] = {
        { "a file where the install folder belongs", 0, "install_folder", CommandLine::exitInstallFolder, [&] (Arrangement& a)
          {
              // Under Wine drive C is the whole test run's: earlier tests may have made the folder.
              folder (0).deleteRecursively();
              folder (0).getParentDirectory().createDirectory();
              folder (0).create();
              a.undos.push_back ([&] { folder (0).deleteFile(); });
              return Expected { "the install folder cannot be used: a file stands where a folder belongs: " + folder (0).getFullPathName() };
          } },
        { "the settings file names a folder that cannot be used", 2, "install_folder", CommandLine::exitInstallFolder, [&] (Arrangement& a)
          {
              const auto studio = SystemFolders::driveC().getChildFile ("Not a folder");
              studio.deleteRecursively();
              studio.create();
              makerFolder().createDirectory();
              settingsFile().replaceWithText ("<Plugin_Manager_Settings AAX_Path=\""
                                              + SystemFolders::toWindowsPath (studio.getChildFile ("AAX")) + "\"/>");
              a.undos.push_back ([studio] { settingsFile().deleteFile(); studio.deleteFile(); });
              return Expected { "the install folder cannot be used: a file stands where a folder belongs: " + studio.getFullPathName()
                                + " (the folder is named in " + settingsFile().getFullPathName() + ")" };
          } },
        { "another installer is busy", 1, "busy", CommandLine::exitBusy, [&] (Arrangement& a)
          {
              auto lock = std::shared_ptr<PassLock> (PassLock::acquire (machineLockFolders(), 0));
              a.undos.push_back ([lock]() mutable { lock = nullptr; });
              return Expected { "another installer is changing plug-ins on this machine (waited 5.0 s)", true, true };
          } },
        { "the bundle is in use", 1, "in_use", CommandLine::exitInUse, [&] (Arrangement& a)
          {
              const auto clap = bundleFile (1, defaultInstallFolders(), product);
              InstallEngine::installBundle (payloadArchive (1), folder (1), clap.getFileName()).result;
              // A byte more than the archive's: a whole copy would be left as it is, held or not.
              clap.appendText ("x");
             #if JUCE_LINUX
              // A mount point cannot be renamed, even by root: what a host's open file is on Windows.
              const auto stand = SystemFolders::temporary().getChildFile ("held");
              stand.create();
              if (mount (stand.getFullPathName().toRawUTF8(), clap.getFullPathName().toRawUTF8(), nullptr, MS_BIND, nullptr) != 0)
                  a.skipped = "cannot bind-mount here (needs root or CAP_SYS_ADMIN)";
              else
                  a.undos.push_back ([clap] { umount2 (clap.getFullPathName().toRawUTF8(), MNT_DETACH); });
             #else
              // What a host that has the plug-in loaded does: opened without letting it be moved.
              const auto held = CreateFileW (clap.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, 0, nullptr);
              if (held == INVALID_HANDLE_VALUE)
                  a.skipped = "cannot hold the bundle open";
              else
                  a.undos.push_back ([held] { CloseHandle (held); });
             #endif
              return Expected { clap.getFullPathName() + " is in use by another program, perhaps a running audio host: "
                                "close your audio software and try again" };
          } },
       #if JUCE_LINUX
        { "the disk is full", 0, "disk_full", CommandLine::exitDiskFull, [&] (Arrangement& a)
          {
              // Room for less than the smallest stand-in, whatever the build carries.
              auto disk = std::make_shared<ScopedTmpfs> (folder (0), "size=8k");
              if (! disk->mounted)
                  a.skipped = "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN)";
              a.undos.push_back ([disk]() mutable { disk = nullptr; });
              return Expected { "the disk is full: there is no room to write " + sessionBundle (0).getFullPathName(), false };
          } },
        { "a folder of the bundle is held", 0, "in_use", CommandLine::exitInUse, [&] (Arrangement& a)
          {
              // A folder that cannot be renamed: a mount point on it, which even root cannot move.
              const auto vst3 = bundleFile (0, defaultInstallFolders(), product);
              InstallEngine::installBundle (payloadArchive (0), folder (0), vst3.getFileName()).result;
              vst3.getChildFile ("extra.txt").replaceWithText ("not the archive's: a copy to replace");
              const auto stand = SystemFolders::temporary().getChildFile ("held folder");
              stand.createDirectory();
              if (mount (stand.getFullPathName().toRawUTF8(), vst3.getFullPathName().toRawUTF8(), nullptr, MS_BIND, nullptr) != 0)
                  a.skipped = "cannot bind-mount here (needs root or CAP_SYS_ADMIN)";
              else
                  a.undos.push_back ([vst3] { umount2 (vst3.getFullPathName().toRawUTF8(), MNT_DETACH); });
              return Expected { vst3.getFullPathName() + " is in use by another program, perhaps a running audio host: "
                                "close your audio software and try again" };
          } },
        { "the disk is read-only", 0, "read_only_disk", CommandLine::exitWriteProtected, [&] (Arrangement& a)
          {
              // A disk mounted read-only, as a locked card or a read-only network share is.
              auto disk = std::make_shared<ScopedTmpfs> (folder (0), "size=1m");
              if (! disk->mounted || ! disk->remount (MS_RDONLY, "size=1m"))
                  a.skipped = "cannot mount a read-only tmpfs here (needs root or CAP_SYS_ADMIN)";
              a.undos.push_back ([disk]() mutable { disk = nullptr; });
              return Expected { sessionBundle (0).getFullPathName() + " is on a disk that cannot be written" };
          } },
        { "access is denied", 0, "access_denied", CommandLine::exitAccessDenied, [&] (Arrangement& a)
          {
              // Immutable: refused even to root, as a folder an administrator may not write is on Windows.
              constexpr long immutable = 0x10;   // FS_IMMUTABLE_FL
              folder (0).createDirectory();
              const int fd = open (folder (0).getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
              long flags = immutable;
              if (fd < 0 || ioctl (fd, _IOW ('f', 2, long), &flags) != 0)
                  a.skipped = "cannot make a folder immutable here (needs CAP_LINUX_IMMUTABLE)";
              a.undos.push_back ([fd]
              {
                  long none = 0;
                  ioctl (fd, _IOW ('f', 2, long), &none);
                  close (fd);
              });
              return Expected { "access denied to " + sessionBundle (0).getFullPathName() };
          } },
       #endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (! isShipped (c.slot))
            continue;
        ScreenSurroundings surroundings;
        Arrangement arrangement;
        const auto expected = c.arrange (arrangement);
        if (arrangement.skipped.isNotEmpty())
        {
            std::cout << "not tested here: " << c.what << ": " << arrangement.skipped << "\n";
            continue;
        }
        const auto format = juce::String (formatNames[c.slot]).toLowerCase();
        const auto path = sessionBundle (c.slot).getFullPathName();
        const auto before = snapshotTree (juce::File (path));
        const auto expectLogged = [&]
        {
            const auto records = logRecords (logFile().loadFileAsString());
            ASSERT_FALSE (records.isEmpty());
            const auto line = formatLine (records[records.size() - 1], c.slot);
            EXPECT_TRUE (line.startsWith (juce::String (formatNames[c.slot]) + ": install FAILED; ")) << line;
            EXPECT_TRUE (expected.matches (line.fromFirstOccurrenceOf ("; reason: ", false, false))) << line;
        };

        const auto text = runCommandLine ("--install " + format);
        EXPECT_EQ (text.exitCode, c.exitCode);
        if (expected.passCannotStart)
        {
            EXPECT_EQ (text.error, juce::StringArray ("qv_installer: " + expected.words + "; nothing was changed."));
            EXPECT_TRUE (text.out.isEmpty());
        }
        else
        {
            ASSERT_EQ (text.out.size(), 1);
            const auto prefix = juce::String (formatNames[c.slot]) + ": FAILED to install at " + path + ": ";
            EXPECT_TRUE (text.out[0].startsWith (prefix)) << text.out[0];
            EXPECT_TRUE (expected.matches (text.out[0].fromFirstOccurrenceOf (prefix, false, false))) << text.out[0];
        }
        expectLogged();

        const auto json = runCommandLine ("--install " + format + " --json");
        EXPECT_EQ (json.exitCode, c.exitCode);
        const auto objects = juce::JSON::parse (json.out.joinIntoString ("\n"));
        ASSERT_EQ (objects.size(), 1);
        const auto& object = objects[0];
        EXPECT_EQ (object["format"].toString(), formatNames[c.slot]);
        EXPECT_EQ (object["action"].toString(), "install");
        EXPECT_FALSE ((bool) object["ok"]);
        EXPECT_EQ (object["path"].toString(), path);
        EXPECT_EQ (object["version_before"], object["version_after"]);
        EXPECT_TRUE (expected.matches (object["reason"].toString())) << object["reason"].toString();
        EXPECT_EQ (object["kind"].toString(), c.kind);
        expectLogged();

        {
            MainComponent screen (InstallSession::begin (product));
            on (screen).model().setSelection ({});
            on (screen).model().select ((size_t) c.slot, true);
            screen.installSelected();
            ASSERT_TRUE (finishPass (screen));
            ASSERT_NE (on (screen).resultPanel(), nullptr);
            EXPECT_FALSE (on (screen).resultPanel()->succeeded());
            EXPECT_EQ (on (screen).resultPanel()->getTitle(), "Operation failed!");
            // The reason after the format's name, then where the log is.
            const auto shown = juce::StringArray::fromLines (on (screen).resultPanel()->getDescription());
            ASSERT_EQ (shown.size(), 2) << on (screen).resultPanel()->getDescription();
            const auto name = juce::String (formatNames[c.slot]) + ": ";
            EXPECT_TRUE (expected.passCannotStart || shown[0].startsWith (name)) << shown[0];
            EXPECT_TRUE (expected.matches (expected.passCannotStart ? shown[0] : shown[0].fromFirstOccurrenceOf (name, false, false))) << shown[0];
            EXPECT_EQ (shown[1], "Every pass is recorded in " + logFile().getFullPathName());
            EXPECT_EQ (on (screen).resultPanel()->reason(), on (screen).resultPanel()->getDescription());
        }
        expectLogged();
        EXPECT_EQ (snapshotTree (juce::File (path)), before) << "a failed install changed what was there";
    }
}

TEST (FailureReasons, TheCoreSaysWhyForWhatNoFrontEndCanFeedIt)
{
    ScreenSurroundings surroundings;
    const auto session = InstallSession::begin (product);

    // A damaged archive: the engine names the entry and the check it failed.
    const auto slot = shippedSlots[0];
    const auto bundle = bundleName (slot, product);
    auto zip = makeZip ({ { bundle + "/Contents/x86_64-win/" + bundle, juce::String::repeatedString ("module", 1000) } });
    const auto* bytes = static_cast<const juce::uint8*> (zip.getData());
    for (size_t i = 0; i + 4 < zip.getSize(); ++i)
        if (juce::ByteOrder::littleEndianInt (bytes + i) == 0x02014b50)
            zip[i + 16] ^= 1;       // the central directory's CRC-32
    const auto damaged = InstallPass::run (session, { InstallPass::Action::install, just (slot), "window" },
                                           [&zip] (int) { return Resource { static_cast<const char*> (zip.getData()), zip.getSize() }; });
    const juce::String crc = "the archive is damaged: entry \"" + bundle + "/Contents/x86_64-win/" + bundle
                             + "\" unpacks with a CRC-32 other than the archive's";
    EXPECT_FALSE (damaged.succeeded());
    EXPECT_EQ (damaged.formats[(size_t) slot].reason, crc);
    EXPECT_EQ (damaged.formats[(size_t) slot].failure, FailureKind::damagedArchive);
    EXPECT_EQ (damaged.firstReason(), crc);
    EXPECT_TRUE (logFile().loadFileAsString().contains (formatNames[slot] + ": install FAILED; before: not installed; after: not installed; at "
                                                        + damaged.formats[(size_t) slot].path.getFullPathName() + "; reason: " + crc + "\n"));

    // Names Windows would take for one file: refused before anything is written, on every
    // build, as an altered download is.
    const auto folder = session.installFolders[(size_t) slot];
    const auto twinZip = makeZip ({ { bundle + "/Contents/Resources/casetwin.txt", "one" },
                                    { bundle + "/Contents/Resources/CaseTwin.txt", "two" } });
    const auto filesBefore = snapshotTree (folder);
    const auto twins = InstallPass::run (session, { InstallPass::Action::install, just (slot), "window" }, [&twinZip] (int)
    {
        return Resource { static_cast<const char*> (twinZip.getData()), twinZip.getSize() };
    });
    const juce::String twinned = "the archive is damaged: entry \"" + bundle + "/Contents/Resources/CaseTwin.txt\" and entry \""
                                 + bundle + "/Contents/Resources/casetwin.txt\" name one file on Windows, which does not tell names apart by their case";
    EXPECT_EQ (twins.formats[(size_t) slot].reason, twinned);
    EXPECT_EQ (twins.formats[(size_t) slot].failure, FailureKind::damagedArchive);
    EXPECT_EQ (CommandLine::exitCodeFor (twins), CommandLine::exitDamagedPackage);
    EXPECT_EQ (ResultPanel::failureText (twins), formatNames[slot] + juce::String (": ") + twinned + "\nEvery pass is recorded in "
                                                 + logFile().getFullPathName());
    EXPECT_TRUE (logFile().loadFileAsString().contains (formatNames[slot] + ": install FAILED; before: not installed; after: not installed; at "
                                                        + twins.formats[(size_t) slot].path.getFullPathName() + "; reason: " + twinned + "\n"));
    EXPECT_EQ (snapshotTree (folder), filesBefore) << "an archive refused for its names wrote something";

    // A repair whose archive cannot be read compares nothing and mends nothing: it fails, saying
    // so, and leaves the installed copy as it was.
    ASSERT_OK (installStandIn (slot));
    const auto installedTree = snapshotTree (damaged.formats[(size_t) slot].path);
    const auto unread = InstallPass::run (session, { InstallPass::Action::repair, just (slot), "command line" },
                                          [] (int) { return Resource { "not a zip", 9 }; });
    const auto& f = unread.formats[(size_t) slot];
    EXPECT_FALSE (unread.succeeded());
    EXPECT_FALSE (f.ok);
    EXPECT_FALSE (f.reinstalled);
    EXPECT_EQ (f.failure, FailureKind::cannotCompare);
    EXPECT_TRUE (f.found.startsWith ("cannot be compared: ")) << f.found;
    EXPECT_TRUE (f.reason.isNotEmpty());
    EXPECT_EQ (snapshotTree (f.path), installedTree);
    ASSERT_TRUE (InstallEngine::uninstallBundle (session.installFolders[(size_t) slot], bundle).result);

    // Nothing selected: the window's INSTALL with no format chosen.
    MainComponent screen (InstallSession::begin (product));
    on (screen).model().setSelection ({});
    screen.installSelected();
    ASSERT_TRUE (finishPass (screen));
    const juce::String nothing = "nothing was selected: choose the formats to install";
    EXPECT_EQ (InstallPass::run (session, { InstallPass::Action::install, {}, "window" }).failure, FailureKind::nothingSelected);
    EXPECT_EQ (on (screen).resultPanel()->getDescription(), nothing + "\nEvery pass is recorded in " + logFile().getFullPathName());
    juce::String notAsked;
    for (const auto shipped : shippedSlots)
        notAsked << formatNames[shipped] << ": not asked; before: not installed; after: not installed; at "
                 << damaged.formats[(size_t) shipped].path.getFullPathName() << "\n";
    EXPECT_TRUE (logFile().loadFileAsString().endsWith ("pass: " + nothing + "\n" + notAsked + "\n"));
}
