/*
 * Answers with an empty list for every path, without looking at it.
 */
#include "FileHolders.h"

std::vector<FileHolders::Holder> FileHolders::of (const juce::File&)
{
    return {};
}
