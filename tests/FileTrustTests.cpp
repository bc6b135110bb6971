/*
 * Checks that settings are taken, and folders and lock files made, only where no ordinary user
 * could have changed them. A planted settings file redirects one install folder, so whether the
 * redirect shows up tells whether the file was accepted. On Linux the cases vary modes, owners and
 * links on disk. On Windows they mostly feed security descriptors written as text straight to the
 * two descriptor checks, and a few set real access lists. The pass lock is tested as well, since
 * it may be what creates the folder the settings file later lives in.
 */
#include "FileSystem.h"
#include "FileTrust.h"
#include "PassLock.h"
#include "SettingsFile.h"
#include "SystemFolders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <unistd.h>
#elif JUCE_WINDOWS
 #include "AccessList_windows.h"
 #include "Identity.h"
#endif

namespace
{
/** A settings file naming a folder of the test's own for VST3, and whether the start-up step
    took it.
*/
class PlantedSettings
{
public:
    // Leaves the state that ought to be accepted; a test then spoils one thing and asks believed()
    // again.
    PlantedSettings()
    {
        // Must come before the file is written, because the file goes inside this folder.
        makerFolder.createDirectory();
        chosen.createDirectory();
        // The setting holds the path in Windows form on either platform, so a match in believed()
        // also needs it turned back into the same native file.
        file.replaceWithText ("<Plugin_Manager_Settings VST3_Path=\"" + SystemFolders::toWindowsPath (chosen) + "\"/>");
    }

    // Starts from fresh default folders on each call, so an earlier answer cannot leak into a
    // later one and a test may ask before and after a change. A settings file that is passed over
    // leaves slot 0 at its default, which is not the chosen folder, and the result is false.
    bool believed() const
    {
        auto folders = defaultInstallFolders();
        SettingsFile::apply (makerFolder, folders);
        return folders[0] == chosen;
    }

    // Members are built in the order declared: the folders need root, and the file needs
    // makerFolder. Moving them around would use a member before it exists.
    ScopedWinePrefix prefix;
    TempFolder root;
    const juce::File makerFolder = SettingsFile::folderIn (root.get()), chosen = root / "chosen";
    const juce::File file = makerFolder.getChildFile (SettingsFile::fileName);
};
} // namespace

#if JUCE_LINUX
TEST (FileTrust, OnlyASettingsFileNoOneElseCouldHaveWrittenIsBelieved)
{
    // The pointer refers to the string held by the File itself, so it stays good for as long as
    // that File lives, which covers each call below.
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toRawUTF8(); };
    // Giving a file to another user takes root's rights, so the cases that call chown run only
    // then.
    const bool root = geteuid() == 0;

    struct Case { const char* what; std::function<void (const PlantedSettings&)> change; bool believed; bool needsRoot; };
    // Modes are octal: 0664 adds write for the group, 0646 for others. The sticky bit in 01777
    // keeps users from removing each other's files but still lets anyone add one, so the folder is
    // refused. The link case moves the good file away and links back to it, so content and target
    // are fine and only the link itself is the reason to refuse.
    const Case cases[] = {
        { "ours, 0644, folder 0755",      [] (auto&) {},                                                     true,  false },
        { "group-writable file",          [&] (auto& s) { chmod (path (s.file), 0664); },                    false, false },
        { "world-writable file",          [&] (auto& s) { chmod (path (s.file), 0646); },                    false, false },
        { "group-writable folder",        [&] (auto& s) { chmod (path (s.makerFolder), 0775); },             false, false },
        { "world-writable sticky folder", [&] (auto& s) { chmod (path (s.makerFolder), 01777); },            false, false },
        { "a link to a good file",        [&] (auto& s) { s.file.moveFileTo (s.root / "real.txt");
                                                          (s.root / "real.txt").createSymbolicLink (s.file, true); }, false, false },
        { "file of another user",         [&] (auto& s) { (void) ! chown (path (s.file), 65534, 65534); },   false, true },
        { "folder of another user",       [&] (auto& s) { (void) ! chown (path (s.makerFolder), 65534, 65534); }, false, true },
        { "root's file, our folder",      [&] (auto& s) { (void) ! chown (path (s.file), 0, 0); },           true,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.needsRoot && ! root)
            continue;
        PlantedSettings settings;
        // Set outright, since the modes of newly made files follow the umask of whoever runs the
        // tests. Without this the first case could fail on a machine with a loose umask.
        chmod (path (settings.makerFolder), 0755);
        chmod (path (settings.file), 0644);
        c.change (settings);
        // Read after the change and before the check: the change may move the file, and the check
        // is what must not alter it.
        const auto before = settings.file.loadFileAsString();
        EXPECT_EQ (settings.believed(), c.believed);
        EXPECT_EQ (settings.file.loadFileAsString(), before);     // believed or not, never rewritten
    }
}
// The path has 3000 parts below the temporary folder, over 6000 characters, which is more than
// Linux takes in one call. It has to be walked part by part, and with 64 descriptors allowed, a
// walk that kept one open per part would run out long before the end.
TEST (FileTrust, APathOfThousandsOfPartsTakesOneDescriptorAtATime)
{
    TempFolder root;
    juce::String deep = root.get().getFullPathName();
    for (int i = 0; i < 3000; ++i)
        deep << "/a";
    rlimit limit {};
    ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &limit), 0);
    const auto kept = limit;
    // Only the soft limit drops. The hard limit stays, so the old value can be put back without
    // special rights.
    limit.rlim_cur = 64;
    ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &limit), 0);
    // Both results are stored and judged later, because a failed assertion here would leave the
    // test with the low limit still in force. The second path goes 3000 parts down, 2999 up and 2
    // down, ending three parts below the temporary folder.
    const auto made = FileTrust::makeFolder (juce::File (deep));
    // Back up by "..", all the way, and down once more.
    const auto climbed = FileTrust::checkFolder (juce::File (deep + juce::String ("/..").repeatedString ("/..", 2999) + "/a/a"));
    // Restored before the expectations, so that reporting a failure and the tests that follow have
    // their usual number of descriptors.
    setrlimit (RLIMIT_NOFILE, &kept);
    EXPECT_OK (made);
    EXPECT_OK (climbed);
    EXPECT_TRUE ((root / "a/a").isDirectory());
}

#endif

TEST (FileTrust, TheMakersFolderMadeForThePassLockIsForAdministratorsOnly)
{
    PlantedSettings settings;
    // Removes the folder the fixture made, settings file included, so that taking the lock has to
    // create it anew.
    ASSERT_TRUE (settings.makerFolder.deleteRecursively());
    {
       #if JUCE_LINUX
        // With a mask of 0 nothing is taken off the mode asked for, so a folder made with a loose
        // mode would stay group- or world-writable and be refused at the end. The block ends the
        // mask before the settings file is written.
        const ScopedUmask anyMask (0);    // the folder's mode must not depend on it
       #endif
        ASSERT_NE (PassLock::acquire ({ settings.makerFolder, settings.root / "administrators" }, 0), nullptr);
    }
    EXPECT_TRUE (settings.makerFolder.getChildFile (PassLock::fileName).existsAsFile());

    // Written again because the earlier one went with the folder.
    settings.file.replaceWithText ("<Plugin_Manager_Settings VST3_Path=\"" + SystemFolders::toWindowsPath (settings.chosen) + "\"/>");
   #if JUCE_LINUX
    chmod (settings.file.getFullPathName().toRawUTF8(), 0644);
   #endif
    // The real check on the new folder: a settings file in it is accepted only if the folder
    // passes too.
    EXPECT_TRUE (settings.believed());
}

#if JUCE_WINDOWS
namespace
{
// Gives the SID in its "S-1-..." text form, or an empty string if any step fails.
juce::String runningUserSid()
{
    HANDLE token = nullptr;
    // TOKEN_USER holds a pointer to a SID stored behind it in the same buffer, hence the extra
    // room for the longest SID and the alignment.
    alignas (TOKEN_USER) BYTE buffer[sizeof (TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    wchar_t* text = nullptr;
    if (! OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    // The second call runs only if the first succeeded, so text stays null on failure.
    const bool ok = GetTokenInformation (token, TokenUser, buffer, sizeof (buffer), &length)
                 && ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (buffer)->User.Sid, &text);
    CloseHandle (token);
    // Copied before the system's string is freed. LocalFree accepts null, so the failure path
    // needs no branch.
    const juce::String sid (ok ? juce::String (text) : juce::String());
    LocalFree (text);
    return sid;
}
} // namespace

TEST (FileTrust, SecurityDescriptorsThatOnlyAdministratorsCanChange)
{
    const juce::String trustedInstaller ("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
    const juce::String someUser ("S-1-5-21-1004336348-1177238915-682003330-1001");
    const auto us = runningUserSid();
    // An empty SID would spoil the descriptor texts built from it below.
    ASSERT_TRUE (us.isNotEmpty());
    // An administrator's unelevated programs run as that user: what they make is not trusted.
    // Wine keeps no access lists and owns everything by its one user, which stands for the
    // administrator there.
    const bool underWine = Identity::runsUnderWine();

    struct Case { const char* what; juce::String sddl; bool isFolder; bool trusted; };
    // In these texts O: is the owner and D: the access list, each entry being type, flags, rights
    // and who. WD means two things: as a right it is changing the access list, as the last field
    // it is everyone. An entry flagged IO is only passed on to children, so (A;OICIIO;FA;;;BU)
    // gives users nothing on the object itself. Leaving out D: means no list at all, which grants
    // everything, unlike a list with no entries.
    const Case cases[] = {
        { "admins and system, users read",     "O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;BU)",               false, true },
        { "owned by SYSTEM",                   "O:SYD:(A;;FA;;;SY)(A;;FA;;;BA)",                            false, true },
        { "owned by TrustedInstaller",         "O:" + trustedInstaller + "D:(A;;FA;;;" + trustedInstaller + ")", false, true },
        { "owned by the running user",         "O:" + us + "D:(A;;FA;;;" + us + ")(A;;FA;;;SY)(A;;FR;;;WD)", false, underWine },
        { "admins and system, and a user",     "O:BAD:(A;;FA;;;BA)(A;;FA;;;SY)(A;;FA;;;" + us + ")",          false, underWine },
        { "owner rights only",                 "O:BAD:(A;;FA;;;OW)",                                        false, true },
        { "users only inherit write",          "O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;BU)",                      false, true },
        { "users denied, not allowed",         "O:BAD:(A;;FA;;;BA)(D;;FA;;;BU)",                            false, true },
        { "owned by a standard user",          "O:" + someUser + "D:(A;;FA;;;BA)",                          false, false },
        { "no owner",                          "D:(A;;FA;;;BA)",                                            false, false },
        { "no DACL: everyone may do anything", "O:BA",                                                      false, false },
        { "users may write",                   "O:BAD:(A;;FA;;;BA)(A;;FW;;;BU)",                            false, false },
        { "everyone may append",               "O:BAD:(A;;FA;;;BA)(A;;0x4;;;WD)",                           false, false },
        { "a user may delete",                 "O:BAD:(A;;FA;;;BA)(A;;SD;;;" + someUser + ")",              false, false },
        { "users may change the DACL",         "O:BAD:(A;;FA;;;BA)(A;;WD;;;BU)",                            false, false },
        { "users may take ownership",          "O:BAD:(A;;FA;;;BA)(A;;WO;;;BU)",                            false, false },
        { "users may do anything (generic)",   "O:BAD:(A;;GA;;;BU)",                                        false, false },
        { "folder: users may add files",       "O:BAD:(A;OICI;FA;;;BA)(A;CI;0x2;;;BU)",                     true,  false },
        { "folder: users may add subfolders",  "O:BAD:(A;OICI;FA;;;BA)(A;;0x4;;;AU)",                       true,  false },
        { "folder: as ProgramData passes down", "O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)(A;CI;0x116;;;BU)", true, false },
        { "folder: users add only below",      "O:BAD:(A;OICI;FA;;;BA)(A;OICIIO;0x6;;;BU)",                 true,  true },
        { "folder: users may delete children", "O:BAD:(A;OICI;FA;;;BA)(A;;0x40;;;BU)",                      true,  false },
        { "folder: users have full control",   "O:BAD:(A;OICI;FA;;;BA)(A;;FA;;;BU)",                        true,  false },
        { "folder: owned by a standard user",  "O:" + someUser + "D:(A;OICI;FA;;;BA)",                      true,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        // The call allocates the descriptor, which is freed at the end of each round. Asserting
        // keeps a mistyped text from passing as a refusal.
        ASSERT_TRUE (ConvertStringSecurityDescriptorToSecurityDescriptorW (c.sddl.toWideCharPointer(), SDDL_REVISION_1, &descriptor, nullptr))
            << c.sddl;
        EXPECT_EQ (FileTrust::descriptorAllowsOnlyAdministrators (descriptor, c.isFolder), c.trusted);
        LocalFree (descriptor);
    }
}

// A looser question than the one above. Users adding a subfolder (0x4) makes a folder untrusted
// there, yet is accepted here, since a new child does not disturb one already in place. Deleting
// children, deleting the folder, changing its list or owning it does let a user swap what lies
// below.
TEST (FileTrust, FoldersAboveATrustedOneMayTakeNewChildrenButNotLoseTheirs)
{
    const juce::String someUser ("S-1-5-21-1004336348-1177238915-682003330-1001");
    struct Case { const char* what; juce::String sddl; bool keeps; };
    // In the first entry the users' delete right (SD) sits in an inherit-only entry, so it does
    // not count against the folder itself. The same right without that flag, further down, does.
    const Case cases[] = {
        { "as C:\\ is: users may add folders",   "O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x4;;;AU)(A;OICIIO;SDGXGWGR;;;AU)", true },
        { "as ProgramData is: users add files",  "O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;CI;0x116;;;BU)",                  true },
        { "users may delete children",           "O:BAD:(A;OICI;FA;;;BA)(A;;0x40;;;BU)",                                     false },
        { "users may delete it",                 "O:BAD:(A;OICI;FA;;;BA)(A;;SD;;;BU)",                                       false },
        { "users may change its DACL",           "O:BAD:(A;OICI;FA;;;BA)(A;;WD;;;BU)",                                       false },
        { "users have full control",             "O:BAD:(A;OICI;FA;;;BA)(A;;FA;;;BU)",                                       false },
        { "owned by a standard user",            "O:" + someUser + "D:(A;OICI;FA;;;BA)",                                      false },
        { "no DACL",                             "O:BA",                                                                      false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE (ConvertStringSecurityDescriptorToSecurityDescriptorW (c.sddl.toWideCharPointer(), SDDL_REVISION_1, &descriptor, nullptr))
            << c.sddl;
        EXPECT_EQ (FileTrust::descriptorKeepsChildrenInPlace (descriptor), c.keeps);
        LocalFree (descriptor);
    }
}

TEST (FileTrust, ASettingsFileThatEveryoneMayWriteIsIgnored)
{
    PlantedSettings settings;
    // Shows the fixture is accepted as it stands, so the refusal below can only come from the new
    // access list.
    EXPECT_TRUE (settings.believed()) << "a file written by this process is trusted";

    // P shuts out entries inherited from the folder, leaving just the three given here, the last
    // of which gives everyone full access.
    ASSERT_TRUE (setAccessList (settings.file, L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FA;;;WD)"));

    EXPECT_FALSE (settings.believed());
}

TEST (FileTrust, NothingIsMadeBelowAFolderUsersCanChange)
{
    PlantedSettings settings;
    const auto open = settings.makerFolder.getSiblingFile ("open to users");
    ASSERT_TRUE (open.createDirectory());
    // Set up before the next assertion, so the folder goes even if the test stops early.
    const juce::ScopeGuard removeOpen { [&] { open.deleteRecursively(); } };
    ASSERT_TRUE (setAccessList (open, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"));

    // Two levels are missing below the open folder, so a partly made path would show.
    const auto below = open.getChildFile ("Quorvane/VST3");
    EXPECT_TRUE (FileTrust::makeFolder (below).failed());
    // Looks at the upper of the two missing levels, the first that would be made. Failing is not
    // enough: the refusal has to come before anything is created.
    EXPECT_FALSE (FileSystem::pathExists (below.getParentDirectory())) << "a folder was made before the one above it was checked";
}

TEST (FileTrust, ALockFileUsersCouldOpenIsReplacedByAFreshOne)
{
    // As an older version made it: users may read it, and so open and lock it. Or a second name
    // of a file elsewhere, which whoever holds the other name opens and locks as they like. A
    // handle opened on it then holds another file, not the lock; Wine cannot replace a file while
    // it is held open, so the test replaces one that is not.
    PlantedSettings settings;
    ASSERT_TRUE (settings.makerFolder.createDirectory());
    const auto lockFile = settings.makerFolder.getChildFile (PassLock::fileName);
    const auto elsewhere = settings.root / "a user's file";
    struct Case { const char* what; std::function<bool()> plant; };
    // The cases run in order against the same folder. Only the second creates the file elsewhere,
    // so the comparison at the end of the loop applies to it alone.
    const Case cases[] = {
        { "users may read it", [&] { return lockFile.replaceWithText ("an older version's"); } },
        { "a second name elsewhere", [&]
          {
              // The lock a pass made, as only administrators may open it: its second name, which
              // someone else can open, alone makes it no lock.
              const auto made = PassLock::acquire ({ settings.makerFolder, settings.root / "administrators" }, 500);
              // The link is made while the lock is held, and made goes out of scope on return, so
              // the acquire in the loop does not compete with it.
              return made != nullptr
                  && CreateHardLinkW (elsewhere.getFullPathName().toWideCharPointer(), lockFile.getFullPathName().toWideCharPointer(), nullptr);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case plants its own lock file, so the one left by the case before must go first.
        lockFile.deleteFile();
        ASSERT_TRUE (c.plant());
        juce::Result whyNot = juce::Result::ok();
        EXPECT_NE (PassLock::acquire ({ settings.makerFolder, settings.root / "administrators" }, 500, &whyNot), nullptr) << whyNot.getErrorMessage();
        // The planted text is not empty, so a size of 0 shows that the first case's file was
        // replaced and not merely locked.
        EXPECT_EQ (lockFile.getSize(), 0) << "the old lock file is still in use";
        // A replacement must not leave a file behind under its working name.
        EXPECT_EQ (settings.makerFolder.findChildFiles (juce::File::findFiles, false, juce::String (PassLock::fileName) + ".new-*").size(), 0);
        if (elsewhere.existsAsFile())
        {
            // Two names of one file share its index, so different indexes show that the lock is
            // now a separate file which the other name does not reach.
            EXPECT_NE (fileIndexOf (lockFile), fileIndexOf (elsewhere)) << "the lock has a second name";
        }
    }
}
#endif
