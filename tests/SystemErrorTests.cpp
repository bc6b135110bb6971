// The system's codes that no test can make happen for real here (a quota, a read-only disk, and
// on Windows a folder held by a host, which Wine lets be moved) still get the same words as
// those that FailureReasons makes.

#include "FileOperations.h"
#include "SystemError.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <cerrno>
#elif JUCE_WINDOWS
 #include <windows.h>
#endif

TEST (SystemError, EachCodeAUserCanActOnHasItsWords)
{
    TempFolder root;
    const auto file = root / "file";
    const auto folder = root / "folder";
    ASSERT_TRUE (file.create());
    ASSERT_TRUE (folder.createDirectory());
    const auto below = file.getChildFile ("sub/bundle");
    const auto missing = root / "missing/bundle";
    const auto held = " is in use by another program, perhaps a running audio host: close your audio software and try again";

    struct Case { int code; juce::File path; juce::String words; };
    const Case cases[] = {
       #if JUCE_LINUX
        { ENOSPC,  file,    "the disk is full: there is no room to write " + file.getFullPathName() },
        { EDQUOT,  file,    "the disk is full: there is no room to write " + file.getFullPathName() },
        { EACCES,  file,    "access denied to " + file.getFullPathName() },
        { EPERM,   folder,  "access denied to " + folder.getFullPathName() },
        { EBUSY,   folder,  folder.getFullPathName() + held },
        { ETXTBSY, file,    file.getFullPathName() + held },
        { ENOTDIR, below,   "a file stands where a folder belongs: " + file.getFullPathName() },
        { EROFS,   file,    file.getFullPathName() + " is on a disk that cannot be written" },
        { ENAMETOOLONG, file, "cannot rename " + file.getFullPathName() + ": File name too long" },
       #elif JUCE_WINDOWS
        { ERROR_DISK_FULL,         file,    "the disk is full: there is no room to write " + file.getFullPathName() },
        { ERROR_HANDLE_DISK_FULL,  file,    "the disk is full: there is no room to write " + file.getFullPathName() },
        { ERROR_ACCESS_DENIED,     file,    "access denied to " + file.getFullPathName() },
        { ERROR_ACCESS_DENIED,     folder,  "access denied to " + folder.getFullPathName() + "; a program may be holding a file in it, "
                                            "perhaps a running audio host: close your audio software and try again" },
        { ERROR_SHARING_VIOLATION, file,    file.getFullPathName() + held },
        { ERROR_LOCK_VIOLATION,    file,    file.getFullPathName() + held },
        { ERROR_PATH_NOT_FOUND,    below,   "a file stands where a folder belongs: " + file.getFullPathName() },
        { ERROR_DIRECTORY,         file,    "a file stands where a folder belongs: " + file.getFullPathName() },
       #endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.words);
        EXPECT_EQ (FileOperations::wordsFor (SystemError::reportOf (c.code, "rename", c.path)), c.words);
    }

    // Only a bundle's change guesses at an audio host; the system's own words for a held file
    // (a log, a lock) say only what is known.
    EXPECT_EQ (SystemError::words ({ SystemError::Kind::inUse, file, "open", {}, {} }), file.getFullPathName() + " is in use by another program");

    // Anything else keeps the system's own words, after what was being done to which path.
   #if JUCE_WINDOWS
    const auto other = SystemError::describe (ERROR_PATH_NOT_FOUND, "rename", missing).getErrorMessage();
   #else
    const auto other = SystemError::describe (ENOENT, "rename", missing).getErrorMessage();
   #endif
    EXPECT_TRUE (other.startsWith ("cannot rename " + missing.getFullPathName() + ": ")) << other;
    EXPECT_GT (other.length(), ("cannot rename " + missing.getFullPathName() + ": ").length() + 5) << other;
}

TEST (SystemError, AFileInUseNamesTheProgramsThatHoldIt)
{
    // Answers as the Restart Manager and the process table give them.
    using Holders = std::vector<FileHolders::Holder>;
    const FileHolders::Holder host { "Studio Host 5", "host.exe" }, scanner { "", "scan.exe" }, editor { "Wave Editor", "" };
    const juce::File bundle ("/plug-ins/Nimbra 3.vst3");
    const auto held = bundle.getFullPathName() + " is in use by ";

    struct Case { SystemError::Kind kind; Holders holders; juce::String words; };
    const Case cases[] = {
        { SystemError::Kind::inUse,      { host },                        held + "Studio Host 5 (host.exe): close it and try again" },
        { SystemError::Kind::heldFolder, { host },                        held + "Studio Host 5 (host.exe): close it and try again" },
        { SystemError::Kind::inUse,      { scanner },                     held + "scan.exe: close it and try again" },
        { SystemError::Kind::inUse,      { editor },                      held + "Wave Editor: close it and try again" },
        { SystemError::Kind::inUse,      { { "HOST.EXE", "host.exe" } },  held + "host.exe: close it and try again" },
        { SystemError::Kind::inUse,      { host, host },                  held + "Studio Host 5 (host.exe): close it and try again" },
        { SystemError::Kind::inUse,      { host, scanner },               held + "Studio Host 5 (host.exe) and scan.exe: close them and try again" },
        { SystemError::Kind::heldFolder, { host, scanner, editor },       held + "Studio Host 5 (host.exe), scan.exe and Wave Editor: close them and try again" },
        // Names are the holders' own: a few are shown, each of bounded length, and the rest counted.
        { SystemError::Kind::inUse,      { host, scanner, editor, { "Fourth", "" }, { "Fifth", "" } },
                                         held + "Studio Host 5 (host.exe), scan.exe, Wave Editor and 2 more: close them and try again" },
        { SystemError::Kind::inUse,      { { juce::String::repeatedString ("x", 300), "" } },
                                         held + juce::String::repeatedString ("x", 63) + juce::String::fromUTF8 ("\xe2\x80\xa6") + ": close it and try again" },
        // Where the system names no one, the guess as before.
        { SystemError::Kind::inUse,      {},                              held + "another program, perhaps a running audio host: close your audio software and try again" },
        // Only a program in use is named; a denied access is not about programs.
        { SystemError::Kind::accessDenied, { host },                      "access denied to " + bundle.getFullPathName() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.words);
        EXPECT_EQ (FileOperations::wordsFor ({ c.kind, bundle, "rename", {}, c.holders }), c.words);
    }

    // As many programs as a user can start, each with the longest name a file may have: the
    // reason stays a line.
    Holders many;
    for (int i = 0; i < 4096; ++i)
        many.push_back ({ juce::String (i).paddedLeft ('n', 255), juce::String (i).paddedLeft ('p', 251) + ".exe" });
    const auto words = SystemError::words ({ SystemError::Kind::inUse, bundle, "rename", {}, many });
    EXPECT_TRUE (words.endsWith (" and 4093 more: close them and try again")) << words;
    EXPECT_LT (words.length(), 400);

    // The bundle's working copy is named as the bundle.
    const SystemError::ShownAs shown { bundle.getSiblingFile ("Nimbra 3.vst3.qv-staging"), bundle };
    EXPECT_EQ (SystemError::words ({ SystemError::Kind::inUse, bundle.getSiblingFile ("Nimbra 3.vst3.qv-staging/Contents"), "write", {},
                                     { scanner } }),
               bundle.getChildFile ("Contents").getFullPathName() + " is in use by scan.exe: close it and try again");
}

#if JUCE_WINDOWS
TEST (SystemError, TheSystemsAnswerOnWhoHoldsAFileIsAskedForReal)
{
    // Wine's Restart Manager names nobody, Windows names this very program: either way the
    // question is asked, for a file and for the folder it is in, and its answer is worded.
    TempFolder root;
    const auto file = root / "bundle/Contents/module";
    ASSERT_TRUE (file.create());
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE (handle, INVALID_HANDLE_VALUE);
    for (const auto& path : { file, root / "bundle" })
    {
        const auto holders = FileHolders::of (path);
        for (const auto& holder : holders)
            EXPECT_TRUE (holder.program.equalsIgnoreCase ("qv_tests.exe")) << holder.program;
        const auto words = SystemError::describe (ERROR_SHARING_VIOLATION, "remove", path).getErrorMessage();
        EXPECT_TRUE (words.startsWith (path.getFullPathName() + " is in use by ")) << words;
    }
    CloseHandle (handle);
}
#endif
