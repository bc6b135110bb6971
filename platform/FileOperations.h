#pragma once

#include "FileSystem.h"
#include "FileWriter.h"

/** The operations that change the disk while a bundle is installed or removed: renames,
    removals, new folders and files, and the flush that makes a written file durable. They are
    the platform layer's own; they pass through here so that a test can make any one of them
    fail and show what the engine does then.
*/
class FileOperations
{
public:
    enum class Kind { rename, remove, create, flush };

    virtual ~FileOperations() = default;

    /** The system's operations, failing only as the system fails. */
    static FileOperations& system()
    {
        static FileOperations operations;
        return operations;
    }

    bool rename (const juce::File& from, const juce::File& to)  { return allow (Kind::rename) && FileSystem::moveWithoutReplacing (from, to); }
    bool remove (const juce::File& f)                           { return allow (Kind::remove) && FileSystem::removeTree (f); }
    bool createFolder (const juce::File& f)                     { return allow (Kind::create) && FileSystem::createFolder (f); }
    bool flush (FileWriter& writer)                             { return allow (Kind::flush) && writer.finish(); }

    /** A new file, or null when it cannot be created. */
    std::unique_ptr<FileWriter> createFile (const juce::File& f)
    {
        auto writer = allow (Kind::create) ? std::make_unique<FileWriter> (f) : nullptr;
        return writer != nullptr && writer->openedOk() ? std::move (writer) : nullptr;
    }

protected:
    /** Whether the next operation of a kind goes ahead: always, here. */
    virtual bool allow (Kind)  { return true; }
};
