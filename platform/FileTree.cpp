#include "FileTree.h"

juce::File FileTree::pathOf (const juce::StringArray& path) const
{
    auto file = rootPath;
    for (const auto& name : path)
        file = file.getChildFile (name);
    return file;
}

juce::StringArray FileTree::folderOf (juce::StringArray path)
{
    path.remove (path.size() - 1);
    return path;
}
