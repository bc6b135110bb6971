// qv_payload_append FILE LEAN ARCHIVE...
// qv_payload_append --lean FILE ARCHIVE...
//
// Appends the archives, one a format in slot order, to a linked executable as the block the
// installer reads them from (readers/PayloadBlock.h), replacing a block already there: whole, with
// the lean copy LEAN after them; or, with --lean, each archive's directory alone (ZipSkeleton),
// which makes FILE that lean copy. A signed FILE is refused: the signature must come after, so
// that it covers the block.

#include "PayloadBlock.h"
#include "ZipSkeleton.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace
{
// Fills the gap up to the boundary PayloadBlock::aligned gives and moves at there. The bytes come
// from zeros, so the gap must never exceed 8.
void pad (std::ofstream& out, std::uint64_t& at)
{
    static const char zeros[8] {};
    const auto to = PayloadBlock::aligned (at);
    out.write (zeros, (std::streamsize) (to - at));
    at = to;
}

std::uint64_t copy (const char* path, std::ofstream& out, bool directoryOnly)
{
    if (directoryOnly)
    {
        juce::MemoryMappedFile mapped (juce::File (juce::String (path)), juce::MemoryMappedFile::readOnly);
        if (mapped.getData() == nullptr)
            throw std::runtime_error (std::string ("cannot read ") + path);
        const auto directory = ZipDirectory::read (mapped.getData(), mapped.getSize());
        if (directory.result.failed())
            throw std::runtime_error (std::string (path) + ": " + directory.result.getErrorMessage().toStdString());
        const auto skeleton = ZipSkeleton::of (directory);
        out.write (static_cast<const char*> (skeleton.getData()), (std::streamsize) skeleton.getSize());
        return skeleton.getSize();
    }
    std::ifstream in (path, std::ios::binary);
    if (! in)
        throw std::runtime_error (std::string ("cannot read ") + path);
    std::vector<char> chunk (1 << 20);
    std::uint64_t total = 0;
    while (in)
    {
        in.read (chunk.data(), (std::streamsize) chunk.size());
        out.write (chunk.data(), in.gcount());
        total += (std::uint64_t) in.gcount();
    }
    return total;
}

/** Carries the archives in file, whole with the lean copy after them, or (lean null) their
    directories alone.
*/
void carry (const char* file, const char* lean, const char* const* archives)
{
    std::uint64_t keep = 0;
    {
        juce::MemoryMappedFile mapped (juce::File (juce::String (file)), juce::MemoryMappedFile::readOnly);
        const auto* bytes = static_cast<const juce::uint8*> (mapped.getData());
        const auto size = (juce::uint64) mapped.getSize();
        if (bytes == nullptr)
            throw std::runtime_error (std::string ("cannot read ") + file);
        if (PayloadBlock::contentEnd (bytes, size) != size)
            throw std::runtime_error (std::string (file) + " is signed: carry the archives first, then sign");
        const auto existing = PayloadBlock::find (bytes, size);
        keep = existing.result.wasOk() ? existing.start : size;
    }
    std::filesystem::resize_file (file, keep);

    std::ofstream out (file, std::ios::binary | std::ios::app);
    auto at = keep;
    pad (out, at);
    std::array<juce::uint64, PayloadBlock::archiveCount> sizes {};
    for (int i = 0; i < PayloadBlock::archiveCount; ++i)
    {
        sizes[(size_t) i] = copy (archives[i], out, lean == nullptr);
        at += sizes[(size_t) i];
        pad (out, at);
    }
    std::uint64_t leanSize = 0;
    if (lean != nullptr)
    {
        leanSize = copy (lean, out, false);
        at += leanSize;
        pad (out, at);
    }
    const auto trailer = PayloadBlock::trailerFor (lean != nullptr ? PayloadBlock::Holds::wholeArchives : PayloadBlock::Holds::directoriesOnly,
                                                   sizes, leanSize);
    out.write (static_cast<const char*> (trailer.getData()), (std::streamsize) trailer.getSize());
    out.close();
    if (! out)
        throw std::runtime_error (std::string ("cannot write ") + file);
}
} // namespace

int main (int argc, char* argv[])
{
    const bool lean = argc > 1 && std::string (argv[1]) == "--lean";
    if (argc != 3 + PayloadBlock::archiveCount)
    {
        std::string archives;
        for (const auto& format : formatRows)
            if (format.shipped)
                archives += std::string (" ") + format.id + ".zip";
        std::cerr << "usage: qv_payload_append FILE LEAN" << archives << "\n       qv_payload_append --lean FILE" << archives << '\n';
        return 2;
    }
    try
    {
        if (lean)
            carry (argv[2], nullptr, argv + 3);
        else
            carry (argv[1], argv[2], argv + 3);
    }
    catch (const std::exception& e)
    {
        std::cerr << "qv_payload_append: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
