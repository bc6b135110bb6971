#include "FormatTable.h"
#include "ProductInfo.h"

#include <gtest/gtest.h>

// Each slot's archive must unpack exactly the bundle the installer looks for in that slot's
// folder, so the archive, the extension and the product name have to agree.
TEST (FormatTable, EachSlotsArchiveHoldsThatSlotsBundle)
{
    for (const auto slot : shippedSlots)
    {
        SCOPED_TRACE (formatNames[slot]);
        const auto archive = payloadArchive (slot);
        juce::ZipFile zip (new juce::MemoryInputStream (archive.data, (size_t) archive.size, false), true);
        ASSERT_GT (zip.getNumEntries(), 0);

        const juce::String bundle = ProductInfo::name() + formatExtensions[slot];
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto name = zip.getEntry (i)->filename;
            EXPECT_TRUE (name == bundle || name.startsWith (bundle + "\\")) << name;
        }
    }
}

TEST (FormatTable, EachSlotsIconIsAThirtyTwoPixelSvg)
{
    for (const auto slot : shippedSlots)
    {
        const auto icon = formatIcon (slot);
        const auto svg = juce::parseXML (juce::String::fromUTF8 (icon.data, icon.size));
        ASSERT_NE (svg, nullptr);
        EXPECT_TRUE (svg->hasTagName ("svg"));
        EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 32 32");
    }
}
