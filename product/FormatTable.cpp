#include "FormatTable.h"

#include "BinaryData.h"

const juce::StringArray formatNames { "VST3", "CLAP", "AAX" };
const juce::StringArray formatExtensions { ".vst3", ".clap", ".aaxplugin" };
const juce::StringArray extraNames { "EULA", "MANUAL", "WEBSITE", "SUPPORT" };

namespace
{
struct SlotConstants
{
    const char* installSubfolder;
    const char* settingsAttribute;
    const char* const& payload;
    const int& payloadSize;
    const char* const& icon;
    const int& iconSize;
};

const SlotConstants& slotConstants (int slot)
{
    static const SlotConstants slots[numFormatSlots] = {
        { "VST3", "VST3_Path", BinaryData::vst3_zip, BinaryData::vst3_zipSize,
          BinaryData::icon_vst3_svg, BinaryData::icon_vst3_svgSize },
        { "CLAP", "CLAP_Path", BinaryData::clap_zip, BinaryData::clap_zipSize,
          BinaryData::icon_clap_svg, BinaryData::icon_clap_svgSize },
        { "Avid/Audio/Plug-Ins", "AAX_Path", BinaryData::aax_zip, BinaryData::aax_zipSize,
          BinaryData::icon_aax_svg, BinaryData::icon_aax_svgSize },
    };

    jassert (slot >= 0 && slot < numFormatSlots);
    return slots[slot];
}
} // namespace

const char* defaultInstallSubfolder (int slot)  { return slotConstants (slot).installSubfolder; }
const char* settingsAttribute (int slot)        { return slotConstants (slot).settingsAttribute; }

Resource payloadArchive (int slot)
{
    const auto& s = slotConstants (slot);
    return { s.payload, s.payloadSize };
}

Resource formatIcon (int slot)
{
    const auto& s = slotConstants (slot);
    return { s.icon, s.iconSize };
}
