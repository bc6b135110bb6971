#include "FormatTable.h"

#include "BinaryData.h"
#include "OwnExecutable.h"
#include "PayloadBlock.h"

const juce::StringArray formatNames { "VST3", "CLAP", "AAX" };
const juce::StringArray formatExtensions { ".vst3", ".clap", ".aaxplugin" };
const juce::StringArray extraNames { "EULA", "MANUAL", "WEBSITE", "SUPPORT" };

namespace
{
struct SlotConstants
{
    const char* installSubfolder;
    const char* settingsAttribute;
    const char* const& icon;
    const int& iconSize;
};

const SlotConstants& slotConstants (int slot)
{
    static const SlotConstants slots[numFormatSlots] = {
        { "VST3", "VST3_Path", BinaryData::icon_vst3_svg, BinaryData::icon_vst3_svgSize },
        { "CLAP", "CLAP_Path", BinaryData::icon_clap_svg, BinaryData::icon_clap_svgSize },
        { "Avid/Audio/Plug-Ins", "AAX_Path", BinaryData::icon_aax_svg, BinaryData::icon_aax_svgSize },
    };

    jassert (slot >= 0 && slot < numFormatSlots);
    return slots[slot];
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
        layout = own != nullptr ? PayloadBlock::find (own->data(), own->size()) : PayloadBlock::Layout { mapped, 0, {} };
    }

    std::unique_ptr<OwnExecutable> own;
    PayloadBlock::Layout layout;
};

const CarriedArchives& carriedArchives()
{
    static const CarriedArchives archives;
    return archives;
}
} // namespace

const char* defaultInstallSubfolder (int slot)  { return slotConstants (slot).installSubfolder; }
const char* settingsAttribute (int slot)        { return slotConstants (slot).settingsAttribute; }

Resource payloadArchive (int slot)
{
    jassert (slot >= 0 && slot < numFormatSlots);
    const auto& carried = carriedArchives();
    if (carried.layout.result.failed())
        return { nullptr, 0 };
    const auto& span = carried.layout.archives[(size_t) slot];
    return { reinterpret_cast<const char*> (carried.own->data() + span.offset), (size_t) span.size };
}

juce::Result payloadArchivesStatus()
{
    return carriedArchives().layout.result;
}

Resource formatIcon (int slot)
{
    const auto& s = slotConstants (slot);
    return { s.icon, (size_t) s.iconSize };
}
