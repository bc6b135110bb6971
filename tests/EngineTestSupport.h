#pragma once

// What the tests of the engine, the swap and the lock share: a bundle of the first shipped
// format below a folder of the test's own, small archives, and deep trees.

#include "BundleArchive.h"
#include "FileLock.h"
#include "FileSystem.h"
#include "FileWriter.h"
#include "InstallEngine.h"
#include "InstallPass.h"
#include "InstalledState.h"
#include "PassLock.h"
#include "ProductInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#if JUCE_LINUX
 #include <csignal>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/inotify.h>
 #include <climits>
 #include <cstdio>
 #include <pthread.h>
 #include <sys/resource.h>
 #include <sys/wait.h>
 #include <unistd.h>
#elif JUCE_WINDOWS
 #include "AccessList_windows.h"

 #include <windows.h>
 #include <winternl.h>
#endif


// The first format the build ships; its bundle is given a VST3's shape, whatever its format.
inline const int testSlot = shippedSlots[0];
inline const juce::String vst3Bundle = product + formatRows[testSlot].extension;

/** Each slot's folder below root, with the test slot's at folder. */
inline InstallFolders foldersBelow (const juce::File& root, const juce::File& folder)
{
    InstallFolders folders;
    for (int slot = 0; slot < numFormatSlots; ++slot)
        folders[(size_t) slot] = slot == testSlot ? folder : root.getChildFile (formatNames[slot]);
    return folders;
}

inline Resource resourceOf (const juce::MemoryBlock& block)  { return { static_cast<const char*> (block.getData()), block.getSize() }; }

/** A small VST3-shaped archive; text makes each version's module different. */
inline juce::MemoryBlock smallVst3 (const juce::String& text, int level = 6)
{
    return makeZip ({ { vst3Bundle + "/Contents/", "" },
                      { vst3Bundle + "/desktop.ini", "[.ShellClassInfo]\r\n" },
                      { vst3Bundle + "/Contents/x86_64-win/" + vst3Bundle, text.repeatedString (text, 2000) } }, level);
}

/** Makes top, and a chain of depth folders named "d" below it with a file at its end: each made
    relative to the one above, since its path is longer than a path may be.
*/
inline bool makeDeepChain (const juce::File& top, int depth)
{
    if (! top.createDirectory())
        return false;
   #if JUCE_LINUX
    int at = open (top.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && at >= 0; ++i)
    {
        const int next = mkdirat (at, "d", 0755) == 0 ? openat (at, "d", O_RDONLY | O_DIRECTORY) : -1;
        close (at);
        at = next;
    }
    const int file = at >= 0 ? openat (at, "end", O_WRONLY | O_CREAT, 0644) : -1;
    if (at >= 0)
        close (at);
    if (file < 0)
        return false;
    close (file);
    return true;
   #else
    HANDLE at = CreateFileW (top.getFullPathName().toWideCharPointer(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const auto makeChild = [] (HANDLE parent, const wchar_t* name, bool folder)
    {
        UNICODE_STRING childName { (USHORT) (wcslen (name) * 2), (USHORT) (wcslen (name) * 2), const_cast<wchar_t*> (name) };
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes (&attributes, &childName, 0, parent, nullptr);
        IO_STATUS_BLOCK status {};
        HANDLE child = INVALID_HANDLE_VALUE;
        const auto made = NtCreateFile (&child, (folder ? FILE_LIST_DIRECTORY | FILE_TRAVERSE : FILE_WRITE_DATA) | SYNCHRONIZE, &attributes, &status,
                                        nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_CREATE,
                                        (folder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE) | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
        return made >= 0 ? child : INVALID_HANDLE_VALUE;
    };
    for (int i = 0; i < depth && at != INVALID_HANDLE_VALUE; ++i)
    {
        const auto next = makeChild (at, L"d", true);
        CloseHandle (at);
        at = next;
    }
    const auto file = at != INVALID_HANDLE_VALUE ? makeChild (at, L"end", false) : INVALID_HANDLE_VALUE;
    if (at != INVALID_HANDLE_VALUE)
        CloseHandle (at);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle (file);
    return true;
   #endif
}

/** Runs work on a thread whose stack is no larger than size, and waits for it. */
inline bool runOnStackOf (size_t size, const std::function<void()>& work)
{
   #if JUCE_LINUX
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, size);
    pthread_t thread;
    const bool started = pthread_create (&thread, &attributes, [] (void* w) -> void* { (*static_cast<const std::function<void()>*> (w))(); return nullptr; },
                                         const_cast<std::function<void()>*> (&work)) == 0;
    pthread_attr_destroy (&attributes);
    return started && pthread_join (thread, nullptr) == 0;
   #else
    // A reservation, not only the first commit, so the stack cannot grow past it.
    const auto thread = CreateThread (nullptr, size, [] (void* w) -> DWORD { (*static_cast<const std::function<void()>*> (w))(); return 0; },
                                      const_cast<std::function<void()>*> (&work), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr)
        return false;
    DWORD code = 1;
    const bool ended = WaitForSingleObject (thread, INFINITE) == WAIT_OBJECT_0 && GetExitCodeThread (thread, &code);
    CloseHandle (thread);
    return ended && code == 0;
   #endif
}

/** The central directory's first record for an entry whose name ends with suffix. */
inline size_t centralRecordOf (const juce::MemoryBlock& zip, const juce::String& suffix)
{
    const auto* b = static_cast<const juce::uint8*> (zip.getData());
    for (size_t i = 0; i + 46 < zip.getSize(); ++i)
    {
        if (juce::ByteOrder::littleEndianInt (b + i) != 0x02014b50)
            continue;
        const auto nameLength = juce::ByteOrder::littleEndianShort (b + i + 28);
        if (juce::String::fromUTF8 ((const char*) b + i + 46, nameLength).endsWith (suffix))
            return i;
    }
    ADD_FAILURE() << "no entry " << suffix;
    return 0;
}

#if JUCE_WINDOWS
/** The system's list of what to remove at the next restart, a path a line, taken away once read:
    this test run's prefix is its own, and a later test must not find an earlier one's. It is read
    from the registry, not from reg.exe's output, which Wine under load sometimes loses.
*/
inline juce::String pendingRemovals()
{
    juce::String pending;
    DWORD size = 0;
    const auto* sessionManager = L"System\\CurrentControlSet\\Control\\Session Manager";
    if (RegGetValueW (HKEY_LOCAL_MACHINE, sessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                      nullptr, &size) == ERROR_SUCCESS)
    {
        std::wstring names (size / sizeof (wchar_t), L'\0');
        if (RegGetValueW (HKEY_LOCAL_MACHINE, sessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                          names.data(), &size) == ERROR_SUCCESS)
        {
            std::replace (names.begin(), names.end(), L'\0', L'\n');
            pending = juce::String (names.c_str());
        }
    }
    RegDeleteKeyValueW (HKEY_LOCAL_MACHINE, sessionManager, L"PendingFileRenameOperations");
    return pending;
}
#endif

class InstallEngineTest : public testing::Test
{
protected:
    juce::File folder() const   { return root / formatNames[testSlot]; }
    juce::File bundle() const   { return folder().getChildFile (vst3Bundle); }

    StepResult install (const juce::MemoryBlock& zip)  { return InstallEngine::installBundle (resourceOf (zip), folder(), vst3Bundle).result; }

    void expectOnlyTheBundleIn (const juce::File& f)
    {
        EXPECT_EQ (f.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "leftovers beside the bundle";
    }

    TempFolder root;
};
