// One pass at a time over the machine, whichever of the maker's installers runs it.

#include "EngineTestSupport.h"

class PassLockTest : public InstallEngineTest {};

#if JUCE_LINUX
TEST_F (PassLockTest, TwoProcessesPassingOverTheSameFormatTakeTurns)
{
    // Large enough that the two passes overlap if nothing keeps them apart.
    juce::MemoryOutputStream text;
    juce::Random random (7);
    for (int i = 0; i < 1 << 18; ++i)
        text << juce::String::toHexString (random.nextInt64());
    const auto first = makeZip ({ { vst3Bundle + "/Contents/x86_64-win/" + vst3Bundle, "first " + text.toString() } });
    const auto second = makeZip ({ { vst3Bundle + "/Contents/x86_64-win/" + vst3Bundle, "second " + text.toString() } });
    const auto folders = foldersBelow (root.get(), folder());
    const auto pass = [&] (const juce::MemoryBlock& zip)
    {
        const auto vst3 = just (testSlot);
        const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
        return lock != nullptr
            && InstallEngine::allSucceeded (InstallEngine::runPass (vst3, PassAction::install, folders, product, [&] (int) { return resourceOf (zip); }));
    };

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        const auto child = fork();
        ASSERT_GE (child, 0);
        if (child == 0)
            _exit (pass (first) ? 0 : 1);
        const bool parentSucceeded = pass (second);
        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);

        EXPECT_TRUE (parentSucceeded);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
        const auto module = bundle().getChildFile ("Contents/x86_64-win/" + vst3Bundle).loadFileAsString();
        EXPECT_TRUE (module == "first " + text.toString() || module == "second " + text.toString()) << "a torn bundle";
        expectOnlyTheBundleIn (folder());
    }
}

TEST_F (PassLockTest, APassWaitsForTheLockButNotForAKilledHolder)
{
    int ready[2];
    ASSERT_EQ (pipe (ready), 0);
    const auto holder = fork();
    ASSERT_GE (holder, 0);
    if (holder == 0)
    {
        const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
        const char held = lock != nullptr ? 'y' : 'n';
        if (write (ready[1], &held, 1) == 1)
            pause();
        _exit (0);
    }
    char held = 0;
    ASSERT_EQ (read (ready[0], &held, 1), 1);
    ASSERT_EQ (held, 'y');

    EXPECT_EQ (PassLock::acquire ({ root / "maker", root / "administrators" }, 200), nullptr) << "a second pass went ahead";

    kill (holder, SIGKILL);
    waitpid (holder, nullptr, 0);
    EXPECT_NE (PassLock::acquire ({ root / "maker", root / "administrators" }, 0), nullptr) << "a killed pass left its lock behind";
    close (ready[0]);
    close (ready[1]);
}

TEST_F (PassLockTest, ALockFileReplacedWhileAPassWaitsIsNotTheLock)
{
    // A pass waits on the lock file it opened; meanwhile the file is replaced (as a pass does
    // with one that others could open) and a third holds the new one. The old file, let go of
    // then, is no lock at all: taking it must not let the waiting pass run.
    const auto lockFile = root / "lock";
    ASSERT_TRUE (lockFile.getParentDirectory().createDirectory());
    auto first = FileLock::acquire (lockFile, juce::Time::getMillisecondCounter());
    ASSERT_NE (first.lock, nullptr);

    FileLock::Attempt waiting;
    std::thread waiter ([&] { waiting = FileLock::acquire (lockFile, juce::Time::getMillisecondCounter() + 1500); });
    juce::Thread::sleep (200);      // it has opened the file and waits on it

    const auto fresh = root / "lock.new";
    const int third = open (fresh.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE (third, 0);
    ASSERT_EQ (flock (third, LOCK_EX), 0);
    ASSERT_TRUE (fresh.moveFileTo (lockFile));
    first.lock.reset();

    waiter.join();
    EXPECT_EQ (waiting.lock, nullptr) << "the pass took a lock file no longer at the lock's path";
    EXPECT_EQ (waiting.refusal, FileLock::Attempt::Refusal::held);
    close (third);
    EXPECT_NE (FileLock::acquire (lockFile, juce::Time::getMillisecondCounter()).lock, nullptr);
}
#endif
