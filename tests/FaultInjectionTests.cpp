#include "BundleSwap.h"
#include "InstallEngine.h"
#include "InstalledState.h"
#include "PassLock.h"
#include "TestSupport.h"
#include "Workers.h"
#include "ZipDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#if JUCE_LINUX
 #include <csignal>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace
{
using Kind = FileOperations::Kind;
// The first format the build ships; its bundle is given a VST3's shape, whatever its format.
const int slot = shippedSlots[0];
const juce::String testBundle = ProductInfo::name() + formatRows[slot].extension;
const std::pair<Kind, const char*> kinds[] = { { Kind::rename, "rename" }, { Kind::remove, "remove" },
                                               { Kind::create, "create" }, { Kind::write, "write" },
                                               { Kind::flushFolder, "flush of a folder" }, { Kind::close, "close" },
                                               { Kind::flushTree, "flush of a bundle" } };

juce::MemoryBlock vst3Zip (const juce::String& text)
{
    return makeZip ({ { testBundle + "/Contents/", "" },
                      { testBundle + "/desktop.ini", "[.ShellClassInfo]\r\n" + text },
                      { testBundle + "/Contents/x86_64-win/" + testBundle, text.repeatedString (text, 500) } });
}

// Points into the block without copying it, so the block must outlive the call that uses the
// result.
Resource resourceOf (const juce::MemoryBlock& block)  { return { static_cast<const char*> (block.getData()), block.getSize() }; }

/** An install folder holding the old bundle, and what the engine leaves in it after one call. */
class Folder
{
public:
    Folder()
    {
        EXPECT_TRUE (InstallEngine::installBundle (resourceOf (oldZip), folder(), testBundle).result);
        old = snapshotTree (bundle());
    }

    juce::File folder() const  { return root / formatNames[slot]; }
    juce::File bundle() const  { return folder().getChildFile (testBundle); }

    /** Beside the bundle there may only be leftovers, and only when a removal failed; the next
        start's tidy-up then clears them without touching the bundle.
    */
    void expectNothingBesideTheBundle (bool leftoversAllowed) const
    {
        for (const auto& f : folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        {
            if (f != bundle())
            {
                EXPECT_TRUE (leftoversAllowed && f.getFileName().startsWith (testBundle + ".qv-leftover-")) << f.getFileName();
            }
        }

        const auto before = snapshotTree (bundle());
        BundleSwap (bundle(), FileOperations::system()).recover();
        EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), FileSystem::pathExists (bundle()) ? 1 : 0);
        EXPECT_EQ (snapshotTree (bundle()), before);
    }

    TempFolder root;
    const juce::MemoryBlock oldZip = vst3Zip ("old"), newZip = vst3Zip ("new");
    // The old bundle as the set-up install left it, which a failed or stopped call must preserve.
    std::map<juce::String, juce::MemoryBlock> old;
};

/** A bundle as a maker's preset library makes one: files of a few KB in 20 folders beside the
    module, each file's text its version.
*/
juce::MemoryBlock manyFilesZip (const juce::String& version, int files)
{
    juce::ZipFile::Builder builder;
    const auto time = juce::Time (2026, 10, 20, 14, 32, 0);
    const auto add = [&] (const juce::String& name, const juce::String& text)
    {
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 1, name, time);
    };
    add (testBundle + "/Contents/x86_64-win/" + testBundle, version.repeatedString (version, 20000));
    for (int i = 0; i < files; ++i)
        add (testBundle + "/Contents/Resources/Bank " + juce::String (i % 20) + "/Preset " + juce::String (i) + ".vstpreset",
             version.repeatedString (version + juce::String (i), 200 + i % 400));
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

std::map<juce::String, juce::MemoryBlock> unpacked (const juce::MemoryBlock& zip)
{
    TempFolder scratch;
    EXPECT_OK (BundleArchive::unpack (zip.getData(), zip.getSize(), testBundle, scratch / testBundle));
    return snapshotTree (scratch / testBundle);
}
} // namespace

TEST (FaultInjection, AnInstallFailingAtAnyStepKeepsTheOldBundleOrPutsInTheWholeNewOne)
{
    FailingOperations counting (Kind::rename, 0);
    {
        Folder f;
        ASSERT_TRUE (InstallEngine::installBundle (resourceOf (f.newZip), f.folder(), testBundle, counting).result);
    }
    const auto fresh = unpacked (vst3Zip ("new"));

    for (const auto& [kind, name] : kinds)
    {
        ASSERT_GT (counting.calls[kind], 0) << name;
        for (int nth = 1; nth <= counting.calls[kind]; ++nth)
        {
            SCOPED_TRACE (juce::String (name) + " #" + juce::String (nth));
            Folder f;
            FailingOperations failing (kind, nth);
            const bool installed = InstallEngine::installBundle (resourceOf (f.newZip), f.folder(), testBundle, failing).result;

            EXPECT_EQ (snapshotTree (f.bundle()), installed ? fresh : f.old) << (installed ? "said installed" : "said failed");
            if (kind == Kind::create || kind == Kind::write || kind == Kind::close || kind == Kind::flushTree)
            {
                EXPECT_FALSE (installed) << "a file that was not made, written or made durable, is in the bundle";
            }
            f.expectNothingBesideTheBundle (kind == Kind::remove);
        }
    }
}

TEST (FaultInjection, AnUninstallFailingAtAnyStepKeepsTheWholeBundleOrRemovesItsName)
{
    FailingOperations counting (Kind::rename, 0);
    {
        Folder f;
        ASSERT_TRUE (InstallEngine::uninstallBundle (f.folder(), testBundle, counting).result);
    }

    for (const auto& [kind, name] : kinds)
    {
        for (int nth = 1; nth <= counting.calls[kind]; ++nth)
        {
            SCOPED_TRACE (juce::String (name) + " #" + juce::String (nth));
            Folder f;
            FailingOperations failing (kind, nth);
            const bool uninstalled = InstallEngine::uninstallBundle (f.folder(), testBundle, failing).result;

            if (uninstalled)
                EXPECT_FALSE (FileSystem::pathExists (f.bundle()));
            else
                EXPECT_EQ (snapshotTree (f.bundle()), f.old);
            f.expectNothingBesideTheBundle (kind == Kind::remove);
        }
    }
    EXPECT_EQ (counting.calls[Kind::rename], 1);
    EXPECT_EQ (counting.calls[Kind::remove], 1);
}

TEST (FaultInjection, EveryByteIsDurableBeforeTheRenameThatPublishesItAndTheRenameRightAfter)
{
    // Every operation in the order the engine asks for it, with the path it concerns (for a
    // rename, the name it leaves).
    struct RecordingOperations : FileOperations
    {
        bool allow (Kind kind, const juce::File& path) override
        {
            done.push_back ({ kind, path });
            return true;
        }
        std::vector<std::pair<Kind, juce::File>> done;
    };
    const auto indexOf = [] (const RecordingOperations& r, Kind kind, const juce::File& path)
    {
        const auto at = std::find (r.done.begin(), r.done.end(), std::pair { kind, path });
        return at == r.done.end() ? -1 : (int) (at - r.done.begin());
    };

    Folder f;
    const auto staging = f.folder().getChildFile (testBundle + ".qv-staging");
    RecordingOperations installing;
    ASSERT_OK (InstallEngine::installBundle (resourceOf (f.newZip), f.folder(), testBundle, installing).result);
    const auto published = indexOf (installing, Kind::rename, staging);
    ASSERT_GE (published, 0);
    // One flush of the whole staging copy, after its last file is written and closed and before
    // the rename that publishes it.
    const auto flushed = indexOf (installing, Kind::flushTree, staging);
    ASSERT_GE (flushed, 0) << "the bundle was never flushed";
    EXPECT_LT (flushed, published) << "the bundle was flushed after it was published";
    int files = 0;
    for (int i = 0; i < (int) installing.done.size(); ++i)
    {
        const auto& [kind, path] = installing.done[(size_t) i];
        if ((kind == Kind::write || kind == Kind::close) && path.isAChildOf (staging))
        {
            files += kind == Kind::close ? 1 : 0;
            EXPECT_LT (i, flushed) << path.getFullPathName() << " was written after the bundle was flushed";
        }
        EXPECT_FALSE (kind == Kind::flush && path.isAChildOf (staging)) << "a file of its own flush: " << path.getFullPathName();
    }
    EXPECT_EQ (files, 2);
    EXPECT_EQ (indexOf (installing, Kind::flushFolder, f.folder()), published + 1) << "the folder was not flushed right after the rename";

    RecordingOperations removing;
    ASSERT_OK (InstallEngine::uninstallBundle (f.folder(), testBundle, removing).result);
    const auto away = indexOf (removing, Kind::rename, f.bundle());
    ASSERT_GE (away, 0);
    EXPECT_EQ (indexOf (removing, Kind::flushFolder, f.folder()), away + 1) << "the folder was not flushed right after the rename";
}

TEST (FaultInjection, AStopAskedForAtAnyStepKeepsTheOldBundleOrPutsInTheWholeNewOne)
{
    // Asks the pass to stop as the nth operation of the install begins.
    struct StoppingOperations : FileOperations
    {
        StoppingOperations (PassProgress& p, int n) : progress (p), nth (n) {}
        bool allow (Kind, const juce::File&) override
        {
            if (++calls == nth)
                progress.requestStop();
            return true;
        }
        PassProgress& progress;
        int nth, calls = 0;
    };

    const auto fresh = unpacked (vst3Zip ("new"));
    int stoppedAt = 0;
    for (int nth = 1; stoppedAt == 0 || nth <= stoppedAt + 1; ++nth)
    {
        SCOPED_TRACE ("stop at operation " + juce::String (nth));
        Folder f;
        PassProgress progress;
        progress.addToTotal (BundleArchive::unpackedSize (f.newZip.getData(), f.newZip.getSize()));
        StoppingOperations stopping (progress, nth);
        const auto result = InstallEngine::installBundle (resourceOf (f.newZip), f.folder(), testBundle, stopping, nullptr, &progress).result;

        if (result.wasOk())
        {
            ASSERT_GT (nth, 1) << "a stop asked for before anything was written did not stop";
            EXPECT_EQ (snapshotTree (f.bundle()), fresh);
            stoppedAt = stoppedAt == 0 ? nth - 1 : stoppedAt;
        }
        else
        {
            EXPECT_EQ (result.getErrorMessage(), PassProgress::stoppedReason);
            EXPECT_EQ (result.kind(), FailureKind::stopped);
            EXPECT_EQ (snapshotTree (f.bundle()), f.old);
        }
        // (The look at the old copy counts what it reads on both sides.)
        EXPECT_LE (progress.read().done, progress.read().total);
        f.expectNothingBesideTheBundle (false);
        ASSERT_LT (nth, 100) << "the install never got past a stop";
    }
}

TEST (FaultInjection, ACopyThatOnlyARestartCanRemoveIsReported)
{
    // Removals fail as for a file that a host holds open; the system takes them for the next
    // restart, or (as on Linux) cannot.
    struct HeldOperations : FileOperations
    {
        explicit HeldOperations (bool s) : systemSchedules (s) {}
        bool allow (Kind kind, const juce::File&) override  { return kind != Kind::remove; }
        bool scheduleRemoval (const juce::File& f) override
        {
            scheduled.add (f);
            return systemSchedules;
        }
        bool systemSchedules;
        juce::Array<juce::File> scheduled;
    };

    // One bundle alone, and the same within a pass, whose record for the format says so.
    for (const bool throughAPass : { false, true })
    for (const bool uninstall : { false, true })
    {
        for (const bool systemSchedules : { true, false })
        {
            SCOPED_TRACE (juce::String (uninstall ? "uninstall" : "install") + (systemSchedules ? ", scheduled" : ", not scheduled")
                          + (throughAPass ? ", in a pass" : ""));
            Folder f;
            HeldOperations held (systemSchedules);
            InstallEngine::Change changed;
            if (throughAPass)
            {
                const auto lock = PassLock::acquire ({ f.root / "maker", f.root / "administrators" });
                ASSERT_NE (lock, nullptr);
                InstallFolders folders;
                folders.fill (f.folder());
                changed = *InstallEngine::runPass (just (slot), uninstall ? PassAction::uninstall : PassAction::install,
                                                   folders, ProductInfo::name(), [&f] (int) { return resourceOf (f.newZip); },
                                                   nullptr, held)[(size_t) slot];
            }
            else
            {
                changed = uninstall ? InstallEngine::uninstallBundle (f.folder(), testBundle, held)
                                    : InstallEngine::installBundle (resourceOf (f.newZip), f.folder(), testBundle, held);
            }
            EXPECT_OK (changed.result);
            EXPECT_EQ (changed.restartNeeded, systemSchedules);
            ASSERT_EQ (held.scheduled.size(), 1);
            EXPECT_TRUE (held.scheduled[0].getFileName().startsWith (testBundle + ".qv-leftover-")) << held.scheduled[0].getFullPathName();
            f.expectNothingBesideTheBundle (true);
        }
    }
}

TEST (FaultInjection, AStopDuringAManyFileInstallTakesEffectAtTheNextFile)
{
    // Counts the files made once the stop was asked for: at most the one each thread was writing
    // then.
    // (How long the stop takes, the removal of what was written included, is a figure of the
    // machine's; no clock is read here.)
    struct CountingOperations : FileOperations
    {
        explicit CountingOperations (PassProgress& p) : progress (p) {}
        bool allow (Kind kind, const juce::File&) override
        {
            if (kind == Kind::create && progress.stopRequested())
                ++madeAfterTheStop;
            return true;
        }
        PassProgress& progress;
        std::atomic<int> madeAfterTheStop { 0 };
    };
    Folder f;
    const auto zip = manyFilesZip ("new", 20000);
    PassProgress progress;
    CountingOperations counting (progress);
    auto result = StepResult::fail (FailureKind::other, "not run");
    // Read once: the directory of 20,000 entries takes longer to read than some files to write.
    const auto aQuarter = BundleArchive::unpackedSize (zip.getData(), zip.getSize()) / 4;
    std::thread pass ([&] { result = InstallEngine::installBundle (resourceOf (zip), f.folder(), testBundle, counting, nullptr, &progress).result; });
    while (progress.read().done < aQuarter)
        std::this_thread::yield();
    progress.requestStop();
    pass.join();
    EXPECT_LE (counting.madeAfterTheStop, passWorkers()) << "files were still made after the stop";
    EXPECT_EQ (result.kind(), FailureKind::stopped) << result.getErrorMessage();
    EXPECT_EQ (snapshotTree (f.bundle()), f.old);
    f.expectNothingBesideTheBundle (false);
}

TEST (FaultInjection, AManyFileInstallIsWrittenByMoreThanOneThreadAndEachNamesTheBundleNotItsStagingCopy)
{
    // Each file made, as the thread that makes it would name it in a failure's words.
    struct NamingOperations : FileOperations
    {
        bool allow (Kind kind, const juce::File& f) override
        {
            if (kind == Kind::create && f.getFileExtension() == ".vstpreset")
            {
                std::unique_lock<std::mutex> lock (mutex);
                threads.insert (std::this_thread::get_id());
                shown.add (SystemError::ShownAs::apply (f).getFullPathName());
                // The first file waits a while for a second thread, so that one started late on
                // a busy machine still finds work left; one thread alone waits in vain.
                if (std::exchange (first, false))
                    another.wait_for (lock, std::chrono::seconds (10), [this] { return threads.size() > 1; });
                another.notify_all();
            }
            return true;
        }
        std::mutex mutex;
        std::condition_variable another;
        bool first = true;
        std::set<std::thread::id> threads;
        juce::StringArray shown;
    };
    Folder f;
    NamingOperations naming;
    ASSERT_OK (InstallEngine::installBundle (resourceOf (manyFilesZip ("new", 3000)), f.folder(), testBundle, naming).result);
    EXPECT_GT (naming.threads.size(), 1u);
    ASSERT_EQ (naming.shown.size(), 3000);
    for (const auto& path : naming.shown)
        ASSERT_TRUE (juce::File (path).isAChildOf (f.bundle())) << path;
}

TEST (FaultInjection, AManyFileInstallFailsAtTheFirstBadEntryInTheArchiveWhicheverThreadMeetsItFirst)
{
    // Presets damaged two ways: a byte of the data changed, which only writing the file finds,
    // or a name no bundle may have, which the check before any file is written finds.
    enum class Damage { data, name };
    struct Case { const char* what; std::vector<std::pair<int, Damage>> damaged; int named; };
    const Case cases[] = {
        { "one near the end",                   { { 2990, Damage::data } },                           2990 },
        { "one near the start, one at the end", { { 3, Damage::data }, { 2990, Damage::data } },      3 },
        { "a bad name after damaged data",      { { 1500, Damage::data }, { 2000, Damage::name } },   1500 },
        { "damaged data after a bad name",      { { 2500, Damage::data }, { 1200, Damage::name } },   1200 },
    };
    const auto pristine = manyFilesZip ("new", 3000);
    const auto directory = ZipDirectory::read (pristine.getData(), pristine.getSize());
    ASSERT_OK (directory.result);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto zip = pristine;
        auto* bytes = static_cast<char*> (zip.getData());
        for (const auto& [preset, damage] : c.damaged)
        {
            const auto name = "/Preset " + juce::String (preset) + ".vstpreset";
            const auto e = std::find_if (directory.entries.begin(), directory.entries.end(), [&] (const auto& x) { return x.name.endsWith (name); });
            ASSERT_NE (e, directory.entries.end());
            if (damage == Damage::data)
            {
                bytes[e->dataOffset + e->packedSize / 2] ^= 0x55;
                continue;
            }
            // The name stands in the local header and in the central directory: both change.
            const auto spelt = e->name.toStdString(), bad = juce::String (spelt).replace ("Preset ", "Preset:").toStdString();
            for (auto at = std::search (bytes, bytes + zip.getSize(), spelt.begin(), spelt.end()); at != bytes + zip.getSize();
                 at = std::search (at + 1, bytes + zip.getSize(), spelt.begin(), spelt.end()))
                std::copy (bad.begin(), bad.end(), at);
        }
        Folder f;
        const auto result = InstallEngine::installBundle (resourceOf (zip), f.folder(), testBundle).result;
        EXPECT_EQ (result.kind(), FailureKind::damagedArchive);
        const auto named = "Preset " + juce::String (c.named) + ".vstpreset";
        EXPECT_TRUE (result.getErrorMessage().contains (named) || result.getErrorMessage().contains (named.replace ("Preset ", "Preset:")))
            << result.getErrorMessage();
        EXPECT_EQ (snapshotTree (f.bundle()), f.old);
        f.expectNothingBesideTheBundle (false);
    }
}

#if JUCE_LINUX
TEST (FaultInjection, AKillAtAnyMomentOfAManyFileInstallLeavesTheBundleWholeAfterTheNextStart)
{
    // A process killed at moments spread over a pass of thousands of files: after the next
    // start's tidy-up, the bundle is the old one or the whole new one, never a mixture.
    Folder f;
    const auto newZip = manyFilesZip ("new", 3000);
    const auto fresh = unpacked (newZip);
    bool sawOld = false, sawNew = false;
    for (int delayMs = 0; delayMs < 400; delayMs = delayMs * 2 + 5)
    {
        SCOPED_TRACE ("killed after " + juce::String (delayMs) + " ms");
        ASSERT_OK (InstallEngine::installBundle (resourceOf (f.oldZip), f.folder(), testBundle).result);
        const auto child = fork();
        ASSERT_GE (child, 0);
        if (child == 0)
            _exit (InstallEngine::installBundle (resourceOf (newZip), f.folder(), testBundle).result ? 0 : 1);
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        kill (child, SIGKILL);
        int status = 0;
        waitpid (child, &status, 0);

        BundleSwap (f.bundle(), FileOperations::system()).recover();
        const auto after = snapshotTree (f.bundle());
        EXPECT_TRUE (after == f.old || after == fresh) << "a mixture of " << after.size() << " files";
        sawOld = sawOld || after == f.old;
        sawNew = sawNew || after == fresh;
        f.expectNothingBesideTheBundle (false);
    }
    EXPECT_TRUE (sawOld && sawNew) << "the kills did not span the pass";
}
#endif
