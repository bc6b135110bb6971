#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** What passes between a running pass and the front end that shows it: how far the pass has
    got, one way, and the request to stop, the other. Every member may be used from any thread.

    An install counts the bytes it has written against the unpacked size of every archive it
    was asked for, and the bytes it reads of a copy there on both sides, as they are read; an
    uninstall counts whole formats.
*/
class PassProgress
{
public:
    PassProgress() = default;

    /** A front end shows progress once a pass has run this long, so that a short pass looks as
        it always did, and brings it up to date at most this often.
    */
    static constexpr int quietMs = 333, updatesPerSecond = 30;

    /** The reason a format gets when the pass stopped before it was done. */
    static constexpr const char* stoppedReason = "stopped before it finished";

    /** Asks the pass to stop at the next entry it unpacks, or before the next format it starts.
        The format being changed then keeps its old bundle; formats already done stay done.
    */
    void requestStop() noexcept             { stopping = true; }
    bool stopRequested() const noexcept     { return stopping; }

    struct Snapshot
    {
        juce::uint64 done = 0, total = 0;

        /** The formats being changed right now, one bit a slot. */
        int workingSlots = 0;

        bool isWorking (int slot) const   { return (workingSlots & (1 << slot)) != 0; }

        /** Between 0 and 1; 0 while the total is unknown. */
        double fraction() const     { return total == 0 ? 0.0 : juce::jlimit (0.0, 1.0, (double) done / (double) total); }
    };

    Snapshot read() const noexcept
    {
        Snapshot s;
        s.done = done;
        s.total = total;
        s.workingSlots = workingSlots;
        return s;
    }

    // The pass's side.
    void addToTotal (juce::uint64 amount) noexcept      { total += amount; }
    void advance (juce::uint64 amount) noexcept         { done += amount; }
    void setWorking (int slot, bool working) noexcept
    {
        if (working)
            workingSlots |= 1 << slot;
        else
            workingSlots &= ~(1 << slot);
    }

private:
    std::atomic<bool> stopping { false };
    std::atomic<juce::uint64> done { 0 }, total { 0 };
    std::atomic<int> workingSlots { 0 };

    JUCE_DECLARE_NON_COPYABLE (PassProgress)
};
