/*
 * Checks the resource tables in BinaryData against a fixed list of file names and against the
 * source files on disk. formatRows cuts the expected list down to the formats that ship, so count
 * and order follow it. One index has to mean the same resource among the identifiers, the file
 * names and the source paths.
 */
#include "BinaryData.h"
#include "FormatRows.h"
#include "ResourceSources.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// The catalogue's order and file names, as the installer's users know them; a format the
// product does not ship brings no icon.
const char* const everyFileName[] = {
    "SourceSansPro-Bold.ttf", "SourceSansPro-Regular.ttf",
    "qv_torvel.png", "licence.txt", "licence_de.txt", "licence_fr.txt", "licence_es.txt", "licence_it.txt",
    "licence_pt_BR.txt", "licence_ja.txt", "licence_zh_CN.txt", "NotoSansCJKjp-Subset.otf", "NotoSansCJKsc-Subset.otf", "icon_aax.svg", "icon_auv2.svg", "icon_auv3.svg", "icon_clap.svg",
    "icon_discord.svg", "icon_eula.svg", "icon_help.svg", "icon_install.svg", "icon_lv2.svg",
    "icon_mail.svg", "icon_manual.svg", "icon_success.svg", "icon_vst3.svg", "icon_warning.svg",
    "icon_web.svg",
};

// Removing a name keeps the order of the rest: with aax not shipped, icon_auv2.svg moves up into
// the place of icon_aax.svg.
juce::StringArray expectedFileNames()
{
    juce::StringArray names (everyFileName, (int) std::size (everyFileName));
    for (const auto& row : formatRows)
        if (! row.shipped)
            names.removeString ("icon_" + juce::String (row.id) + ".svg");
    return names;
}
} // namespace

TEST (ResourceCatalogue, ListsEveryResourceInOrderWithIdentifiersFromFileNames)
{
    const auto expected = expectedFileNames();
    ASSERT_EQ (BinaryData::namedResourceListSize, expected.size());

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto& fileName = expected[i];
        EXPECT_EQ (fileName, BinaryData::originalFilenames[i]);
        // Dots become underscores and hyphens go, so NotoSansCJKjp-Subset.otf is expected as
        // NotoSansCJKjpSubset_otf.
        EXPECT_EQ (fileName.replaceCharacter ('.', '_').removeCharacters ("-"), BinaryData::namedResourceList[i]);
    }
}

TEST (ResourceCatalogue, EachResourceIsItsSourceFileByteForByte)
{
    // The loop uses one index for both tables, so a difference in length has to end the test here.
    ASSERT_EQ ((int) std::size (resourceSourceFiles), BinaryData::namedResourceListSize);

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (BinaryData::namedResourceList[i]);
        const juce::File source (resourceSourceFiles[i]);
        ASSERT_EQ (source.getFileName(), BinaryData::originalFilenames[i]);

        juce::MemoryBlock expected;
        ASSERT_TRUE (source.loadFileAsData (expected));

        int size = -1;
        const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ ((size_t) size, expected.getSize());
        EXPECT_TRUE (expected.matches (data, (size_t) size));
    }
}

TEST (ResourceCatalogue, UnknownIdentifierGivesNothing)
{
    // Starts at a number other than 0, so that the last check proves the call wrote the size.
    int size = 123;
    EXPECT_EQ (BinaryData::getNamedResource ("vst3.zip", size), nullptr);
    EXPECT_EQ (size, 0);
}
