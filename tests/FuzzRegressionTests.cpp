// Every input that once crashed a reader of outside input, kept by the fuzzing, read again by
// the same code on every test run: natively, and under Wine, where the Windows build's own
// library and integer sizes are in play.
#include "BundleArchive.h"
#include "FileSystem.h"
#include "PeVersionReader.h"
#include "SettingsFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Lists the kept inputs of one reader, one subfolder for each. A missing subfolder gives an empty
// list, and a loop over it would run no rounds.
juce::Array<juce::File> regressionsOf (const char* target)
{
    const auto folder = juce::File (QV_FUZZ_REGRESSIONS).getChildFile (target);
    return folder.findChildFiles (juce::File::findFiles, false, "*");
}
} // namespace

TEST (FuzzRegressions, EveryKeptInputIsReadWithoutHarm)
{
    // Catches a wrong base path, which would otherwise let the test pass without reading a single
    // input.
    EXPECT_FALSE (regressionsOf ("settings_file").isEmpty()) << "the regression inputs were not found at " << QV_FUZZ_REGRESSIONS;

    for (const auto& input : regressionsOf ("settings_file"))
    {
        SCOPED_TRACE (input.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));
        // The result is not looked at: these inputs may well be refused, and the test is that
        // parsing returns without a crash.
        SettingsFile::parse (bytes);
    }

    for (const auto& input : regressionsOf ("bundle_archive"))
    {
        SCOPED_TRACE (input.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));
        // A new folder for each input, so files from one archive cannot be mistaken for those of
        // the next.
        TempFolder jail;
        const auto target = jail / "install/Nimbra 3.vst3";
        target.getParentDirectory().createDirectory();
        BundleArchive::unpack (bytes.getData(), bytes.getSize(), "Nimbra 3.vst3", target);
        // The install folder made above is the one permitted child. Anything else at this level
        // was written outside the target's parent.
        EXPECT_EQ (jail.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "escaped the bundle";
    }

    for (const auto& input : regressionsOf ("pe_version_reader"))
    {
        SCOPED_TRACE (input.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));
        const auto* data = static_cast<const char*> (bytes.getData());
        const auto size = bytes.getSize();
        // Gives the reader the file-like access it expects, on top of memory. It keeps a plain
        // pointer into bytes, which therefore has to outlive it.
        const PeVersionReader::ReadAt readAt = [data, size] (std::uint64_t offset, void* dest, std::size_t length)
        {
            // The order matters: once offset <= size is known, size - offset cannot wrap, whereas
            // offset + length could overflow for a huge offset. With size 100, offset 90 and
            // length 20, 20 > 10 refuses the read.
            if (offset > size || length > size - offset)
                return false;
            std::memcpy (dest, data + offset, length);
            return true;
        };
        PeVersionReader::read (size, readAt);
        PeVersionReader::carriesSignature (size, readAt);
    }
}
