/*
 * Answers by slot what the installer needs to know of a plug-in format, and hands out the bytes
 * carried for it. Names, extensions, folders and module paths come straight from the slot's row in
 * formatRows. The archives and the lean copy are spans of the program's own file, which the first
 * request maps and PayloadBlock::find measures; later requests share that mapping and its result.
 * A caller that gets no archive bytes can ask payloadArchivesStatus for the reason.
 */
#include "FormatTable.h"

#include "BinaryData.h"
#include "ListInWords.h"
#include "OwnExecutable.h"
#include "PayloadBlock.h"

namespace
{
// The result's index is the slot, since the rows are added in table order.
juce::StringArray tableColumn (const char* FormatRow::*column)
{
    juce::StringArray values;
    for (const auto& row : formatRows)
        values.add (row.*column);
    return values;
}

// The slot must be in range: the assertion is gone from a release build, so the -1 of slotForWord
// has to be caught before it gets here.
const FormatRow& row (int slot)
{
    jassert (slot >= 0 && slot < numFormatSlots);
    return formatRows[slot];
}

/** The program's own file, mapped at the first pass and kept until the program ends, and where
    its archives lie in it.
*/
struct CarriedArchives
{
    CarriedArchives()
    {
        auto mapped = juce::Result::ok();
        own = OwnExecutable::map (mapped);
        // The functions below test only layout.result before they use own, so a null own has to
        // come with a failed result.
        layout = own != nullptr ? PayloadBlock::find (own->data(), own->size()) : PayloadBlock::Layout { mapped, PayloadBlock::Holds::wholeArchives, 0, {}, {} };
    }

    std::unique_ptr<OwnExecutable> own;
    PayloadBlock::Layout layout;
};

const CarriedArchives& carriedArchives()
{
    static const CarriedArchives archives;
    return archives;
}

/** A path inside a bundle, in which <bundle> stands for its name; empty: the bundle itself. */
juce::File inside (const juce::File& bundle, const juce::String& path)
{
    return path.isEmpty() ? bundle : bundle.getChildFile (path.replace ("<bundle>", bundle.getFileName()));
}
} // namespace

const juce::StringArray formatNames = tableColumn (&FormatRow::name);
const juce::StringArray formatExtensions = tableColumn (&FormatRow::extension);
const juce::StringArray extraNames { "EULA", "MANUAL", "WEBSITE", "SUPPORT" };

bool isShipped (int slot)  { return row (slot).shipped; }

int slotForWord (const juce::String& word)
{
    for (int slot = 0; slot < numFormatSlots; ++slot)
        if (word.equalsIgnoreCase (formatRows[slot].id))
            return slot;
    return -1;
}

juce::StringArray shippedFormats (bool asWords)
{
    juce::StringArray names;
    for (const auto slot : shippedSlots)
        names.add (asWords ? row (slot).id : row (slot).name);
    return names;
}

juce::String shippedFormatList (bool asWords)
{
    return listInWords (shippedFormats (asWords));
}

const char* defaultInstallSubfolder (int slot)  { return row (slot).defaultFolder; }
juce::String settingsAttribute (int slot)       { return juce::String (row (slot).name) + "_Path"; }

juce::File versionModule (int slot, const juce::File& bundle)
{
    return inside (bundle, row (slot).versionModule);
}

juce::File libraryModule (int slot, const juce::File& bundle)
{
    const juce::String library (row (slot).folderLibrary);
    // The library inside counts only for a row without a version module and a bundle that is a
    // folder. Otherwise versionModule answers, and for an empty path that is the bundle itself.
    if (juce::String (row (slot).versionModule).isNotEmpty() || library.isEmpty() || ! bundle.isDirectory())
        return versionModule (slot, bundle);
    return inside (bundle, library);
}

Resource payloadArchive (int slot)
{
    // The block carries the shipped formats' archives only, in slot order.
    const auto carriedAt = std::find (shippedSlots.begin(), shippedSlots.end(), slot);
    jassert (carriedAt != shippedSlots.end());
    const auto& carried = carriedArchives();
    if (carried.layout.result.failed() || carriedAt == shippedSlots.end())
        return { nullptr, 0 };
    // Indexed by the place among the shipped slots, not by slot: were only slots 0 and 2 shipped,
    // slot 2 would read archives[1].
    const auto& span = carried.layout.archives[(size_t) (carriedAt - shippedSlots.begin())];
    return { reinterpret_cast<const char*> (carried.own->data() + span.offset), (size_t) span.size };
}

juce::Result payloadArchivesStatus()
{
    return carriedArchives().layout.result;
}

bool isLeanCopy()
{
    const auto& layout = carriedArchives().layout;
    // The result is tested first because a failed layout has a value in holds too, which says
    // nothing about the program.
    return layout.result.wasOk() && layout.holds == PayloadBlock::Holds::directoriesOnly;
}

Resource programToKeep()
{
    const auto& carried = carriedArchives();
    if (carried.layout.result.failed())
        return { nullptr, 0 };
    // A lean copy carries no further copy of itself, so its whole file is handed on, block
    // included.
    if (isLeanCopy())
        return { reinterpret_cast<const char*> (carried.own->data()), (size_t) carried.own->size() };
    const auto& lean = carried.layout.leanCopy;
    return { reinterpret_cast<const char*> (carried.own->data() + lean.offset), (size_t) lean.size };
}

Resource formatIcon (int slot)
{
    jassert (isShipped (slot));     // only the shipped formats' icons are carried
    int size = 0;
    const auto* data = BinaryData::getNamedResource (("icon_" + juce::String (row (slot).id) + "_svg").toRawUTF8(), size);
    jassert (data != nullptr);
    return { data, (size_t) size };
}
