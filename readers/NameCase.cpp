#include "NameCase.h"

#include <algorithm>
#include <iterator>

namespace
{
/** Every stride-th code point from first to last upper-cases to itself + offset. */
struct Run
{
    juce::uint16 first, last;
    juce::uint8 stride;
    int offset;
};

constexpr Run runs[] {
#include "WindowsUpperCase.inc"
};
} // namespace

juce::juce_wchar NameCase::upperAsWindows (juce::juce_wchar c)
{
    if (c >= 0x10000)
        return c;
    // The first run that ends at c or later is the only one that can hold it.
    const auto run = std::lower_bound (std::begin (runs), std::end (runs), c, [] (const Run& r, juce::juce_wchar code) { return r.last < code; });
    if (run == std::end (runs) || c < run->first || (c - run->first) % run->stride != 0)
        return c;
    return (juce::juce_wchar) ((int) c + run->offset);
}

juce::String NameCase::foldedAsWindows (const juce::String& name)
{
    juce::String folded;
    folded.preallocateBytes (name.getNumBytesAsUTF8());
    for (const auto c : name)
        folded += upperAsWindows (c);
    return folded;
}
