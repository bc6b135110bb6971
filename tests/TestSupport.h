#pragma once

#include "BundleArchive.h"
#include "CommandLine.h"
#include "CustomLookAndFeel.h"
#include "FormatCheck.h"
#include "InstallEngine.h"
#include "InstallSession.h"
#include "InstalledState.h"
#include "PassLog.h"
#include "ProductInfo.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <map>

#if JUCE_LINUX
 #include <sys/mount.h>
 #include <sys/stat.h>
#endif

namespace juce
{
    // The framework's own step of its message loop, which it declares only inside itself.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** The product this build carries, as the installer names its bundles. */
inline const juce::String product = ProductInfo::name();

/** Every format this build ships, selected. */
inline InstallEngine::Selection shippedSelection()
{
    InstallEngine::Selection all {};
    for (const auto slot : shippedSlots)
        all[(size_t) slot] = true;
    return all;
}

/** Only these formats of the build's, selected; those it does not ship are left out. */
inline InstallEngine::Selection shippedOf (InstallEngine::Selection wanted)
{
    for (int slot = 0; slot < numFormatSlots; ++slot)
        wanted[(size_t) slot] = wanted[(size_t) slot] && isShipped (slot);
    return wanted;
}

/** One format selected. */
inline InstallEngine::Selection just (int slot)
{
    InstallEngine::Selection one {};
    one[(size_t) slot] = true;
    return one;
}

/** The nth format this build ships, in slot order, or -1 when it ships fewer. */
inline int nthShipped (size_t n)  { return n < shippedSlots.size() ? shippedSlots[n] : -1; }

/** For a test of formats side by side: skips it in a build that ships fewer than count. */
#define SKIP_UNLESS_SHIPPING(count) \
    if (numShippedFormats < (count)) \
        GTEST_SKIP() << "this build ships " << numShippedFormats << " format(s), the test needs " << (count)

/** The maker's folder and its log on this test's drive C, where the installer finds them. */
inline juce::File makerFolder()  { return machineLockFolders().maker; }
inline juce::File makerLog()     { return makerFolder().getChildFile (PassLog::fileName); }

/** A juce::Result as an assertion that prints the failure's message, not just "false". */
inline testing::AssertionResult isOk (const juce::Result& result)
{
    return result.wasOk() ? testing::AssertionSuccess() : testing::AssertionFailure() << result.getErrorMessage();
}

inline testing::AssertionResult isOk (const StepResult& result)
{
    return result.wasOk() ? testing::AssertionSuccess() : testing::AssertionFailure() << result.getErrorMessage();
}

#define EXPECT_OK(result) EXPECT_TRUE (isOk (result))
#define ASSERT_OK(result) ASSERT_TRUE (isOk (result))

/** What the command line printed, line by line, and the code it ended with. */
struct CommandLineRun
{
    int exitCode = -1;
    juce::StringArray out, error;
};

/** Runs the command line as the program would, with these arguments (split at spaces). */
inline CommandLineRun runCommandLine (const juce::String& arguments)
{
    CommandLineRun run;
    run.exitCode = CommandLine::run (CommandLine::parse (juce::StringArray::fromTokens (arguments, " ", "")),
                                     { [&run] (const juce::String& line) { run.out.add (line); },
                                       [&run] (const juce::String& line) { run.error.add (line); } });
    return run;
}

/** Lets the message thread handle what reaches it until done() holds; false when the time
    given (a minute, unless said) passes first. For what a window finishes on the message
    thread, such as a pass's end.
*/
template <typename Done>
bool runMessagesUntil (Done done, juce::uint32 withinMs = 60000)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + withinMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

/** The whole records of the maker's log: each ends with an empty line, and a part after the
    last one is no record.
*/
inline juce::StringArray logRecords (const juce::String& text)
{
    juce::StringArray records;
    for (int start = 0, end; (end = text.indexOf (start, "\n\n")) >= 0; start = end + 2)
        records.add (text.substring (start, end));
    return records;
}

/** The program's own look and type, as the window draws with them, while it lives. Typefaces
    that earlier tests' looks chose are forgotten both ways, so that text is laid out and drawn
    the same whatever ran before.
*/
struct ProgramLook
{
    ProgramLook()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        forgetEarlierText();
    }
    ~ProgramLook()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        forgetEarlierText();
    }

    /** Besides its typefaces, the framework keeps the last 128 texts that each way of drawing
        text laid out, with no way to clear them, and would draw such a text again as it was laid
        out under an earlier look: 128 throwaway texts of each way push them out.
    */
    static void forgetEarlierText()
    {
        juce::Typeface::clearTypefaceCache();
        juce::Image scratch (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (scratch);
        for (int i = 0; i < 128; ++i)
        {
            const juce::String text (i);
            g.drawSingleLineText (text, 0, 4);
            g.drawMultiLineText (text, 0, 4, 8);
            g.drawText (text, juce::Rectangle<float> (8.0f, 8.0f), juce::Justification::left);
            g.drawFittedText (text, 0, 0, 8, 8, juce::Justification::left, 1);
        }
    }

    CustomLookAndFeel look;
};

/** A fresh folder in the system's temporary folder, removed with everything in it. */
class TempFolder
{
public:
    // A random name: tests run side by side, and a name merely free when looked at may be
    // taken by another process before it is made.
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qv_test_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
    }

    ~TempFolder()  { folder.deleteRecursively (false); }

    juce::File operator/ (const juce::String& path) const  { return folder.getChildFile (path); }
    const juce::File& get() const  { return folder; }

private:
    juce::File folder;
    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};

/** On Linux, points WINEPREFIX (and so drive C) at a temporary folder for one test. A Windows
    test run already has a prefix of its own: the one Wine runs it in.
*/
class ScopedWinePrefix
{
public:
   #if JUCE_LINUX
    ScopedWinePrefix()   { setenv ("WINEPREFIX", prefix.get().getFullPathName().toRawUTF8(), 1); }
    ~ScopedWinePrefix()  { unsetenv ("WINEPREFIX"); }

private:
    TempFolder prefix;
   #endif
};

#if JUCE_LINUX
/** A umask for one scope, put back however the scope ends. */
class ScopedUmask
{
public:
    explicit ScopedUmask (mode_t mask) : previous (umask (mask)) {}
    ~ScopedUmask()  { umask (previous); }

private:
    mode_t previous;
};

/** A small tmpfs of the test's own, or a skip when this machine does not let the test mount. */
class ScopedTmpfs
{
public:
    ScopedTmpfs (const juce::File& where, const char* options) : path (where)
    {
        path.createDirectory();
        // A new tmpfs is world-writable, which no install folder may be.
        mounted = mount ("tmpfs", path.getFullPathName().toRawUTF8(), "tmpfs", 0, (juce::String (options) + ",mode=755").toRawUTF8()) == 0;
    }
    ~ScopedTmpfs()
    {
        if (mounted)
            umount2 (path.getFullPathName().toRawUTF8(), MNT_DETACH);
    }
    bool remount (unsigned long flags, const char* options)
    {
        return mount ("tmpfs", path.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | flags,
                      (juce::String (options) + ",mode=755").toRawUTF8()) == 0;
    }

    juce::File path;
    bool mounted = false;
};
#endif

/** On Linux, points HOME at a folder of the test's own, where "~" would lead. */
class ScopedHome
{
public:
   #if JUCE_LINUX
    explicit ScopedHome (const juce::File& home) : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome()  { setenv ("HOME", previous.toRawUTF8(), 1); }

private:
    juce::String previous;
   #else
    explicit ScopedHome (const juce::File&) {}
   #endif
};

#if JUCE_LINUX
/** An xdg-open of the test's own first on PATH, which records the user it ran as and the link,
    one "uid link" line a call. Anyone may run it and write the record.
*/
class RecordingXdgOpen
{
public:
    RecordingXdgOpen() : path (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        chmod (bin.get().getFullPathName().toRawUTF8(), 0755);
        record.create();
        chmod (record.getFullPathName().toRawUTF8(), 0666);
        const auto script = bin / "xdg-open";
        script.replaceWithText ("#!/bin/sh\nprintf '%s %s\\n' \"$(id -u)\" \"$1\" >> '" + record.getFullPathName() + "'\n", false, false, "\n");
        chmod (script.getFullPathName().toRawUTF8(), 0755);
        setenv ("PATH", (bin.get().getFullPathName() + ":" + path).toRawUTF8(), 1);
    }
    ~RecordingXdgOpen()  { setenv ("PATH", path.toRawUTF8(), 1); }

    /** The recorded lines, once there are count of them or after five seconds. */
    juce::StringArray lines (int count) const
    {
        for (int i = 0; i < 200 && juce::StringArray::fromLines (record.loadFileAsString().trim()).size() < count; ++i)
            juce::Thread::sleep (25);
        return juce::StringArray::fromLines (record.loadFileAsString().trim());
    }

private:
    TempFolder bin;
    const juce::File record = bin / "opened.txt";
    const juce::String path;
};
#endif

/** The slot's stand-in bundle from the carried archive, installed in its default folder as a
    user's earlier install left it; for instance before a screen starts.
*/
inline StepResult installStandIn (int slot)
{
    return InstallEngine::installBundle (payloadArchive (slot), defaultInstallFolders()[(size_t) slot], bundleName (slot, product)).result;
}

/** What a main screen under test lives in: drive C and the temporary folder point at fresh
    folders, and whatever a test installed into the default folders goes again afterwards (under
    Wine drive C is the test run's own prefix). Declare it before the screen.
*/
class ScreenSurroundings
{
public:
    ScreenSurroundings()
    {
       #if JUCE_LINUX
        setenv ("TMPDIR", temp.get().getFullPathName().toRawUTF8(), 1);
       #endif
    }

    ~ScreenSurroundings()
    {
        for (int slot = 0; slot < numFormatSlots; ++slot)
            InstallEngine::uninstallBundle (defaultInstallFolders()[(size_t) slot], ProductInfo::name() + formatExtensions[slot]).result;
       #if JUCE_LINUX
        unsetenv ("TMPDIR");
       #endif
    }

private:
    ScopedWinePrefix prefix;
    TempFolder temp;
};

/** The disk's own operations, except that the nth of one kind fails (none when nth is 0);
    counts every kind as it goes.
*/
class FailingOperations : public FileOperations
{
public:
    FailingOperations (Kind kind, int nth) : failing (kind), failingCall (nth) {}

    std::map<Kind, int> calls;

protected:
    bool allow (Kind kind, const juce::File&) override  { return ++calls[kind] != failingCall || kind != failing; }

private:
    Kind failing;
    int failingCall;
};

/** Every file and folder below root, by relative path, with each file's contents. */
inline std::map<juce::String, juce::MemoryBlock> snapshotTree (const juce::File& root)
{
    std::map<juce::String, juce::MemoryBlock> tree;
    if (root.existsAsFile())
        root.loadFileAsData (tree[{}]);
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
    {
        auto& contents = tree[entry.getFile().getRelativePathFrom (root)];
        if (! entry.isDirectory())
            entry.getFile().loadFileAsData (contents);
    }
    return tree;
}

/** A ZIP archive built in memory from (name, contents) pairs; contents "/" make a folder entry. */
inline juce::MemoryBlock makeZip (std::initializer_list<std::pair<juce::String, juce::String>> entries, int level = 6)
{
    juce::ZipFile::Builder builder;
    // Whole minutes: the framework's ZIP writer stores seconds without halving them.
    const auto time = juce::Time (2026, 10, 20, 14, 32, 0);
    for (const auto& [name, contents] : entries)
        builder.addEntry (new juce::MemoryInputStream (contents.toRawUTF8(), contents.getNumBytesAsUTF8(), true),
                          level, name, time);
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}
