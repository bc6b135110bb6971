#include "FormatCheck.h"

#include "ListInWords.h"
#include "ProductInfo.h"

#include <future>
#include <optional>

namespace
{
juce::String namesInWords (const juce::String& kind, const BundleCheck::Names& names)
{
    auto shown = names.first;
    if (const auto more = names.count - shown.size(); more > 0)
        shown.add (juce::String (more) + " more");
    return juce::String (names.count) + " " + kind + " (" + listInWords (shown) + ")";
}
} // namespace

juce::String carriedFileVersion()
{
    auto parts = juce::StringArray::fromTokens (ProductInfo::version(), ".", {});
    while (parts.size() < 4)
        parts.add ("0");
    return parts.joinIntoString (".");
}

bool sameVersion (const juce::String& a, const juce::String& b)
{
    const auto x = juce::StringArray::fromTokens (a, ".", {}), y = juce::StringArray::fromTokens (b, ".", {});
    for (int i = 0; i < juce::jmax (x.size(), y.size()); ++i)
    {
        // A part that is not there is 0; one that is not a number only equals itself.
        const auto p = x[i].trim(), q = y[i].trim();
        const bool numbers = p.containsOnly ("0123456789") && q.containsOnly ("0123456789");
        if (numbers ? p.getLargeIntValue() != q.getLargeIntValue() : p != q)
            return false;
    }
    return true;
}

bool isNewerVersion (const juce::String& version, const juce::String& than)
{
    const auto x = juce::StringArray::fromTokens (version, ".", {}), y = juce::StringArray::fromTokens (than, ".", {});
    for (int i = 0; i < juce::jmax (x.size(), y.size()); ++i)
    {
        const auto p = x[i].trim(), q = y[i].trim();
        if (! p.containsOnly ("0123456789") || ! q.containsOnly ("0123456789"))
            return false;
        if (p.getLargeIntValue() != q.getLargeIntValue())
            return p.getLargeIntValue() > q.getLargeIntValue();
    }
    return false;
}

FormatCheck FormatCheck::of (const InstalledCopy& copy, int slot, const juce::String& productName, const Resource& resource)
{
    return of (copy, slot, productName, BundleArchive::Archive (resource.data, resource.size));
}

FormatCheck FormatCheck::of (const InstalledCopy& copy, int slot, const juce::String& productName, const BundleArchive::Archive& archive)
{
    FormatCheck check;
    check.slot = slot;
    check.path = copy.path;
    check.version = copy.libraryVersion;
    check.carriedVersion = carriedFileVersion();
    if (! copy.installed)
        return check;
    if (copy.notTrusted.isNotEmpty())
    {
        check.state = State::notTrusted;
        check.reason = copy.notTrusted;
        return check;
    }

    if (check.version.isNotEmpty() && ! sameVersion (check.version, check.carriedVersion))
    {
        check.state = State::otherVersion;
        return check;
    }
    const auto comparison = BundleCheck::compare (archive, bundleName (slot, productName), copy.path);
    check.differences = comparison.differences;
    check.mend = comparison.mend;
    check.reason = comparison.archive.getErrorMessage();
    check.state = comparison.archive.failed()       ? State::notCompared
                : comparison.differences.none()     ? State::intact
                                                    : State::damaged;
    return check;
}

std::vector<FormatCheck> FormatCheck::of (const InstallSession& session, const InstalledSnapshot& snapshot,
                                          const std::array<bool, numFormatSlots>& formats, const std::function<Resource (int)>& archiveFor)
{
    std::array<std::optional<BundleArchive::Archive>, numFormatSlots> read;
    std::array<const BundleArchive::Archive*, numFormatSlots> archives {};
    for (const auto slot : shippedSlots)
        if (formats[(size_t) slot])
        {
            const auto resource = archiveFor (slot);
            archives[(size_t) slot] = &read[(size_t) slot].emplace (resource.data, resource.size);
        }
    return of (session, snapshot, formats, archives);
}

std::vector<FormatCheck> FormatCheck::of (const InstallSession& session, const InstalledSnapshot& snapshot,
                                          const std::array<bool, numFormatSlots>& formats,
                                          const std::array<const BundleArchive::Archive*, numFormatSlots>& archives)
{
    std::vector<std::future<FormatCheck>> running;
    for (const auto slot : shippedSlots)
        if (formats[(size_t) slot])
            running.push_back (std::async (std::launch::async, [&session, &snapshot, slot, archive = archives[(size_t) slot]]
                                           { return of (snapshot[(size_t) slot], slot, session.productName, *archive); }));
    std::vector<FormatCheck> checks;
    for (auto& check : running)
        checks.push_back (check.get());
    return checks;
}

juce::String FormatCheck::words() const
{
    switch (state)
    {
        case State::notInstalled:   return "not installed";
        case State::otherVersion:   return "another version is installed: " + version + ", not " + carriedVersion + "; nothing else was compared";
        case State::intact:         return "intact";
        case State::notCompared:    return "cannot be compared: " + reason;
        case State::notTrusted:     return "not read: " + reason;
        case State::damaged:        break;
    }
    juce::StringArray kinds;
    if (! differences.changed.isEmpty())  kinds.add (namesInWords ("changed", differences.changed));
    if (! differences.missing.isEmpty())  kinds.add (namesInWords ("missing", differences.missing));
    if (! differences.extra.isEmpty())    kinds.add (namesInWords ("extra", differences.extra));
    if (! differences.openToUsers.isEmpty())  kinds.add (namesInWords ("open to users", differences.openToUsers));
    return "damaged: " + kinds.joinIntoString (", ");
}
