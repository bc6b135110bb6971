#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Memory for a buffer of many megabytes that is filled once from end to end, such as a whole
    module decoded at once. Fresh memory costs a page fault for each page first written: on
    Linux it is asked for in huge pages where the system offers them, 2 MiB a fault instead of
    4 KiB, which took a tenth of a first install of the shipped modules.
*/
namespace LargeMemory
{
    struct Release
    {
        void operator() (juce::uint8*) const;
    };

    using Block = std::unique_ptr<juce::uint8, Release>;

    /** At least size bytes, their contents undefined; null when the system has not that much. */
    Block allocate (size_t size);
}
