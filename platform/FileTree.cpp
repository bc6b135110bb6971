#include "FileTree.h"

juce::Result FileTree::read (const juce::StringArray& file, juce::uint64 atMost, const std::function<void (const void*, size_t)>& take) const
{
    Reading reading;
    bool openToUsers = false;
    return read (file, atMost, take, reading, openToUsers);
}

juce::Result FileTree::read (const juce::StringArray& path, juce::uint64 atMost, const std::function<void (const void*, size_t)>& take,
                             Reading& reading, bool& openToUsers) const
{
    auto result = juce::Result::ok();
    const auto file = open (path, reading, openToUsers, result);
    return file != nullptr ? file->readAt (0, atMost, take) : result;
}

size_t FileTree::OpenFile::chunkFor (juce::uint64 atMost) const
{
    // No more room than the file can fill, as most of a bundle's files are small, and no more
    // than a fraction of a core's second-level cache, so that what is read is still there when
    // it is looked at: with a megabyte, checking a bundle took a sixth longer.
    return (size_t) std::max<juce::uint64> (1, std::min<juce::uint64> ({ (juce::uint64) 128 << 10, atMost, length + 1 }));
}

juce::File FileTree::pathOf (const juce::File& root, const juce::StringArray& path)
{
    auto file = root;
    for (const auto& name : path)
        file = file.getChildFile (name);
    return file;
}

juce::StringArray FileTree::folderOf (juce::StringArray path)
{
    path.remove (path.size() - 1);
    return path;
}
