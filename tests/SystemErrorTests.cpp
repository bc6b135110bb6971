// The system's codes that no test can make happen for real here (a quota, a read-only disk, and
// on Windows a folder held by a host, which Wine lets be moved) still get the same words as
// those that FailureReasons makes.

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
        EXPECT_EQ (SystemError::describe (c.code, "rename", c.path).getErrorMessage(), c.words);
    }

    // Anything else keeps the system's own words, after what was being done to which path.
   #if JUCE_WINDOWS
    const auto other = SystemError::describe (ERROR_PATH_NOT_FOUND, "rename", missing).getErrorMessage();
   #else
    const auto other = SystemError::describe (ENOENT, "rename", missing).getErrorMessage();
   #endif
    EXPECT_TRUE (other.startsWith ("cannot rename " + missing.getFullPathName() + ": ")) << other;
    EXPECT_GT (other.length(), ("cannot rename " + missing.getFullPathName() + ": ").length() + 5) << other;
}
