#include "BenchSupport.h"
#include "BundleCheck.h"
#include "InstallEngine.h"
#include "PassLock.h"
#include "ProductInfo.h"

#include <cstdio>

// A bundle of many small files, as a maker's preset library makes one: 20,000 presets of 1 to
// 8 KB in 20 folders beside a module, generated here, installed, installed again, verified and
// removed, each against the plain tool that does the same (bsdtar with a sync, unzip -o, cat,
// rm -rf with a sync), paired run by run; an install over a whole copy, which leaves it, as well.
// Then the stand-ins the program carries: a first install against bsdtar with a sync, and the
// warm pass against unzip -o and against copying the unpacked bundles with a flush a file, over
// whole copies and over copies a byte off.

namespace
{
constexpr int presetFolders = 20, presetsPerFolder = 1000, runs = 3;
// A stand-in pass takes a tenth of a second, so more runs cost little and steady the medians.
constexpr int standInRuns = 9;

/** Text like a preset's, of about the size given: named values, then a block of data. */
juce::String presetText (juce::Random& random, int bytes)
{
    juce::String text = "<?xml version=\"1.0\"?>\n<Preset>\n";
    while (text.length() < bytes * 2 / 3)
        text << "  <Param id=\"p" << random.nextInt (400) << "\" value=\"" << random.nextDouble() << "\"/>\n";
    text << "  <Data>";
    while (text.length() < bytes)
        text << juce::String::toHexString (random.nextInt64());
    text << "</Data>\n";
    return text << "</Preset>\n";
}

/** The archive of the bundle, built with the framework's writer. */
juce::MemoryBlock manyFilesArchive (const juce::String& bundle, const juce::File& scratch)
{
    juce::Random random (42);
    juce::ZipFile::Builder builder;
    // A module of 18 MB that packs to about two thirds of it.
    juce::MemoryBlock module (18u << 20);
    for (size_t i = 0; i < module.getSize(); ++i)
        module[i] = (char) (i % 3 == 0 ? random.nextInt (256) : (int) (i / 4096) & 0xff);
    const auto moduleFile = scratch.getChildFile ("module");
    moduleFile.replaceWithData (module.getData(), module.getSize());
    builder.addFile (moduleFile, 6, bundle + "/Contents/x86_64-win/" + bundle);
    for (int folder = 0; folder < presetFolders; ++folder)
        for (int n = 0; n < presetsPerFolder; ++n)
        {
            const auto text = presetText (random, 1024 + random.nextInt (7 * 1024));
            builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), true),
                              6, bundle + "/Contents/Resources/Presets/Bank " + juce::String (folder + 1) + "/Preset "
                                     + juce::String (n + 1).paddedLeft ('0', 4) + ".vstpreset", juce::Time::getCurrentTime());
        }
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}
} // namespace

void benchManyFiles()
{
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench_many", {}, false);
    work.createDirectory();
    const juce::String bundle = ProductInfo::name() + formatRows[0].extension;
    const auto zip = manyFilesArchive (bundle, work);
    const auto zipFile = work.getChildFile ("many.zip");
    zipFile.replaceWithData (zip.getData(), zip.getSize());
    const Resource resource { static_cast<const char*> (zip.getData()), zip.getSize() };
    const BundleArchive::Archive archive (zip.getData(), zip.getSize());
    std::printf ("many files: %d entries, %.0f MB unpacked, %.0f MB packed\n", (int) archive.directory.entries.size(),
                 (double) archive.unpackedSize() / 1.0e6, (double) zip.getSize() / 1.0e6);

    const auto ours = work.getChildFile ("ours"), theirs = work.getChildFile ("theirs");
    // Each timed job begins with nothing of the last one's still to be written, since a flush of
    // the file system (the install's own, or sync -f) would otherwise pay for it.
    const auto settled = [&work] (std::function<void()> prepare)
    {
        return [&work, prepare]
        {
            prepare();
            shell ("sync -f " + work.getFullPathName().quoted());
        };
    };
    const auto empty = [] (const juce::File& f) { return [f] { f.deleteRecursively(); f.createDirectory(); }; };
    const auto install = [&] { if (InstallEngine::installBundle (resource, ours, bundle).result.failed()) std::printf ("install failed\n"); };
    const auto installed = [&] { if (! ours.getChildFile (bundle).isDirectory()) install(); };
    // A copy that differs from the archive by a byte of its module, as an older version's does
    // by more: the install reads it up to the difference, then writes the whole bundle anew.
    const auto differing = [&]
    {
        installed();
        const auto module = ours.getChildFile (bundle + "/Contents/x86_64-win/" + bundle);
        juce::MemoryBlock bytes;
        module.loadFileAsData (bytes);
        bytes[100] = (char) ~bytes[100];
        module.replaceWithData (bytes.getData(), bytes.getSize());
    };
    // As an installed copy is: on the disk, not only in the cache, which a removal or an
    // overwrite would otherwise find much cheaper.
    const auto unpacked = [&]
    {
        if (! theirs.getChildFile (bundle).isDirectory())
            shell ("bsdtar -xf " + zipFile.getFullPathName().quoted() + " -C " + theirs.getFullPathName().quoted() + " && sync -f "
                   + theirs.getFullPathName().quoted());
    };
    const auto q = [] (const juce::File& f) { return f.getFullPathName().quoted(); };

    // Peak private memory of the first install, above the process before it.
    empty (ours)();
    const auto peak = peakPrivateMegabytesDuring (install);

    const auto first = pairedMedians (runs, settled (empty (ours)), install, settled (empty (theirs)),
                                      [&] { shell ("bsdtar -xf " + q (zipFile) + " -C " + q (theirs) + " && sync -f " + q (theirs)); });
    const auto unzipOver = [&] { shell ("unzip -o -qq " + q (zipFile) + " -d " + q (theirs)); };
    const auto again = pairedMedians (runs, settled (differing), install, settled ([&] { empty (theirs)(); unpacked(); }), unzipOver);
    const auto whole = pairedMedians (runs, settled (installed), install, settled ([&] { empty (theirs)(); unpacked(); }), unzipOver);
    const auto verify = pairedMedians (runs, settled (installed), [&]
    {
        if (! BundleCheck::compare (archive, bundle, ours.getChildFile (bundle)).differences.none())
            std::printf ("verify found differences\n");
    }, settled (unpacked), [&] { shell ("find " + q (theirs) + " -type f -exec cat {} + > /dev/null"); });
    const auto removal = pairedMedians (runs, settled (installed), [&]
    {
        if (InstallEngine::uninstallBundle (ours, bundle).result.failed())
            std::printf ("uninstall failed\n");
    }, settled (unpacked), [&] { shell ("rm -rf " + q (theirs.getChildFile (bundle)) + " && sync -f " + q (theirs)); });

    std::printf ("many files, first install against bsdtar -x and sync -f: %.0f ms against %.0f ms, ratio %.2f (goal <= 0.75)\n",
                 first.first, first.second, first.first / first.second);
    std::printf ("many files, install over a copy that differs against unzip -o: %.0f ms against %.0f ms, ratio %.2f (goal <= 1.0)\n",
                 again.first, again.second, again.first / again.second);
    std::printf ("many files, install over a whole copy, left as it is, against unzip -o: %.0f ms against %.0f ms, ratio %.2f\n",
                 whole.first, whole.second, whole.first / whole.second);
    std::printf ("many files, verify against cat: %.0f ms against %.0f ms, ratio %.2f (goal <= 1.3)\n",
                 verify.first, verify.second, verify.first / verify.second);
    std::printf ("many files, uninstall against rm -rf and sync -f: %.0f ms against %.0f ms, ratio %.2f (goal <= 1.0)\n",
                 removal.first, removal.second, removal.first / removal.second);
    std::printf ("many files, first install's peak private memory above the process before it: %.0f MB (goal <= 100)\n", peak);

    // The stand-ins, all formats.
    juce::StringArray archives;
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        const auto file = work.getChildFile ("stand_in/" + formatNames[slot] + ".zip");
        file.getParentDirectory().createDirectory();
        file.replaceWithData (payloadArchive (slot).data, payloadArchive (slot).size);
        archives.add (file.getFullPathName());
    }
    // A whole pass, as the window and the command line run one: the formats side by side.
    const InstallFolders folders { ours.getChildFile (formatNames[0]), ours.getChildFile (formatNames[1]), ours.getChildFile (formatNames[2]) };
    const auto installAll = [&]
    {
        const auto lock = PassLock::acquire ({ work.getChildFile ("maker"), work.getChildFile ("administrators") });
        if (lock == nullptr
            || ! InstallEngine::allSucceeded (InstallEngine::runPass ({ true, true, true }, PassAction::install, folders, ProductInfo::name())))
            std::printf ("stand-in pass failed\n");
    };
    const auto eachArchive = [&] (const juce::String& command)
    {
        return [&, command]
        {
            for (int slot = 0; slot < numFormatSlots; ++slot)
            {
                const auto into = theirs.getChildFile (formatNames[slot]);
                into.createDirectory();
                shell (command.replace ("ZIP", archives[slot].quoted()).replace ("DIR", q (into)));
            }
        };
    };
    const auto standInFirst = pairedMedians (standInRuns, settled (empty (ours)), installAll, settled (empty (theirs)), eachArchive ("bsdtar -xf ZIP -C DIR && sync -f DIR"));
    const auto unzipEach = eachArchive ("unzip -o -qq ZIP -d DIR 2>/dev/null; true");
    const auto standInWarm = pairedMedians (standInRuns, settled ([] {}), installAll, settled ([] {}), unzipEach);
    // Each installed module a byte off: every bundle is read up to it, then written anew.
    const auto offByAByte = [&]
    {
        for (int slot = 0; slot < numFormatSlots; ++slot)
        {
            const auto name = ProductInfo::name() + formatExtensions[slot];
            auto file = ours.getChildFile (formatNames[slot]).getChildFile (name);
            if (file.isDirectory())
                file = file.findChildFiles (juce::File::findFiles, true, name).getFirst();
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            bytes[100] = (char) ~bytes[100];
            file.replaceWithData (bytes.getData(), bytes.getSize());
        }
    };
    const auto standInRewrite = pairedMedians (standInRuns, settled (offByAByte), installAll, settled ([] {}), unzipEach);
    const auto copy = pairedMedians (standInRuns, settled ([] {}), installAll, settled (empty (theirs)), [&]
    {
        for (int slot = 0; slot < numFormatSlots; ++slot)
        {
            const auto name = ProductInfo::name() + formatExtensions[slot];
            theirs.getChildFile (formatNames[slot]).createDirectory();
            copyDurably (ours.getChildFile (formatNames[slot]).getChildFile (name), theirs.getChildFile (formatNames[slot]).getChildFile (name));
        }
    });
    std::printf ("stand-ins, first install against bsdtar -x and sync -f: %.0f ms against %.0f ms, ratio %.2f (goal <= 0.4)\n",
                 standInFirst.first, standInFirst.second, standInFirst.first / standInFirst.second);
    std::printf ("stand-ins, warm pass over whole copies against unzip -o: %.0f ms against %.0f ms, ratio %.2f (goal <= 0.2); against "
                 "copying with a flush a file: %.0f ms, ratio %.2f (goal <= 3)\n", standInWarm.first, standInWarm.second,
                 standInWarm.first / standInWarm.second, copy.second, copy.first / copy.second);
    std::printf ("stand-ins, warm pass over copies a byte off, rewritten, against unzip -o: %.0f ms against %.0f ms, ratio %.2f\n",
                 standInRewrite.first, standInRewrite.second, standInRewrite.first / standInRewrite.second);
    work.deleteRecursively();
}
