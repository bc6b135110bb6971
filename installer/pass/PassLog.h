#pragma once

#include "InstallPass.h"

/** PluginManager.log in the maker's folder: one record for every pass of every front end, for
    the maker's support to ask for. A log that cannot be written never fails a pass.
*/
namespace PassLog
{
    constexpr const char* fileName = "PluginManager.log";

    /** The log rolls over to fileName + ".1" before it would grow past this. */
    constexpr juce::int64 rollAtBytes = 1024 * 1024;

    /** The record for a pass that ended at time: a first line with the time (ISO 8601, UTC),
        the action, the front end and the outcome; a line with the installer's and the product's
        versions, the user and whether elevated; then a line for each format; then an empty line.
        UTF-8.
    */
    std::string record (const InstallPass::Outcome&, const juce::String& frontEnd, juce::Time);

    /** Appends the record for a pass that has just ended, if the maker's folder is one that only
        administrators can change; the outcome of the append is the log's own, and says why it
        failed, for tests: a pass never depends on it.
    */
    juce::Result append (const juce::File& makerFolder, const juce::String& frontEnd, const InstallPass::Outcome&,
                         bool everyoneReads = true);
}
