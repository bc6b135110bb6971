#pragma once

#include "FileSystem.h"
#include "FileWriter.h"
#include "SystemError.h"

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

    juce::Result rename (const juce::File& from, const juce::File& to)
    {
        return check (Kind::rename, "rename", from, [&] { return FileSystem::moveWithoutReplacing (from, to); });
    }

    juce::Result remove (const juce::File& f)        { return check (Kind::remove, "remove", f, [&] { return FileSystem::removeTree (f); }); }
    juce::Result createFolder (const juce::File& f)  { return check (Kind::create, "create the folder", f, [&] { return FileSystem::createFolder (f); }); }
    juce::Result flush (FileWriter& writer)          { return allow (Kind::flush) ? writer.finish() : refused(); }

    /** A new file; its writer's status() says whether it could be created, and if not, why. */
    std::unique_ptr<FileWriter> createFile (const juce::File& f)
    {
        return allow (Kind::create) ? std::make_unique<FileWriter> (f) : std::make_unique<FileWriter> (f, refused());
    }

protected:
    /** Whether the next operation of a kind goes ahead: always, here. */
    virtual bool allow (Kind)  { return true; }

private:
    static juce::Result refused()  { return juce::Result::fail ("the operation was refused"); }

    template <typename Operation>
    juce::Result check (Kind kind, const char* doing, const juce::File& path, Operation operation)
    {
        if (! allow (kind))
            return refused();
        return operation() ? juce::Result::ok() : SystemError::lastError (doing, path);
    }
};
