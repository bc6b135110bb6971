#pragma once

#include "FileSystem.h"
#include "FileTrust.h"
#include "FileWriter.h"
#include "StepResult.h"
#include "SystemError.h"

/** Every operation that changes the disk while a bundle is installed or removed: renames,
    removals now and at the next restart, new folders and files, the writes into them and the
    flushes that make a written file and a folder's names durable. They are the platform layer's own; they pass
    through here so that a test can make any one of them fail and show what the engine does then,
    and so that a failed one is worded as a bundle's change: what holds a bundle is nearly always
    a host with the plug-in loaded.
*/
class FileOperations
{
public:
    enum class Kind { rename, remove, removeAtRestart, create, write, map, flush, flushFolder, close, flushTree };

    virtual ~FileOperations() = default;

    /** The system's operations, failing only as the system fails. */
    static FileOperations& system()
    {
        static FileOperations operations;
        return operations;
    }

    StepResult rename (const juce::File& from, const juce::File& to)
    {
        return check (Kind::rename, "rename", from, [&] { return FileSystem::moveWithoutReplacing (from, to); });
    }

    /** Puts a file at a name over whatever file is there, in one rename (FileSystem::moveReplacing). */
    StepResult replace (const juce::File& from, const juce::File& to)
    {
        return check (Kind::rename, "rename", from, [&] { return FileSystem::moveReplacing (from, to); });
    }

    StepResult remove (const juce::File& f)          { return check (Kind::remove, "remove", f, [&] { return FileSystem::removeTree (f); }); }
    StepResult createFolder (const juce::File& f)    { return check (Kind::create, "create the folder", f, [&] { return FileSystem::createFolder (f); }); }
    StepResult write (FileWriter& writer, const void* data, size_t size)
    {
        return allow (Kind::write, writer.getFile()) ? resultOf (writer, writer.write (data, size)) : refused();
    }
    /** The new file at its whole size, mapped for writing (FileWriter::mapWhole); data is null,
        and the file is to be written instead, where the system cannot, or a test says it cannot.
    */
    StepResult mapWhole (FileWriter& writer, juce::uint64 size, juce::uint8*& data)
    {
        data = nullptr;
        if (! allow (Kind::map, writer.getFile()))
            return StepResult::ok();
        auto result = juce::Result::ok();
        data = writer.mapWhole (size, result);
        return resultOf (writer, result);
    }
    StepResult flush (FileWriter& writer)  { return allow (Kind::flush, writer.getFile()) ? resultOf (writer, writer.finish()) : refused(); }

    /** Closes a file whose data a flushTree of a folder above it makes durable. */
    StepResult close (FileWriter& writer)  { return allow (Kind::close, writer.getFile()) ? resultOf (writer, writer.close()) : refused(); }

    /** Makes every file written below a folder durable (FileSystem::flushTree). */
    StepResult flushTree (const juce::File& f)
    {
        return check (Kind::flushTree, "write", f, [&] { return FileSystem::flushTree (f); });
    }

    /** Makes the renames and removals already done in a folder durable (FileSystem::flushFolder). */
    StepResult flushFolder (const juce::File& f)
    {
        return check (Kind::flushFolder, "flush the folder", f, [&] { return FileSystem::flushFolder (f); });
    }

    /** An install folder, with every folder above it that is missing, each one trusted
        (FileTrust::makeFolder).
    */
    StepResult makeInstallFolder (const juce::File& f)
    {
        return allow (Kind::create, f) ? StepResult::of (FileTrust::makeFolder (f), FailureKind::installFolder) : refused();
    }

    /** The words for a bundle's rename or removal that failed as the report says. */
    static juce::String wordsFor (const SystemError::Report&);

    /** True when the system took the request to remove what is at the path at the next restart. */
    bool removeAtRestart (const juce::File& f)       { return allow (Kind::removeAtRestart, f) && scheduleRemoval (f); }

    /** A new file; created() says whether it could be made, and if not, why. */
    std::unique_ptr<FileWriter> createFile (const juce::File& f)
    {
        return allow (Kind::create, f) ? std::make_unique<FileWriter> (f)
                                       : std::make_unique<FileWriter> (f, juce::Result::fail (refused().getErrorMessage()));
    }
    static StepResult created (const FileWriter& writer)  { return resultOf (writer, writer.status()); }

    /** The kind of failure that a report of the system's tells of. */
    static FailureKind kindOf (SystemError::Kind);

protected:
    /** Whether the next operation of a kind, on the path given, goes ahead: always, here. */
    virtual bool allow (Kind, const juce::File&)  { return true; }

    /** Hands a removal at the next restart to the system; the one step a test may also pretend
        succeeded, since Linux has no such thing.
    */
    virtual bool scheduleRemoval (const juce::File& f)  { return FileSystem::removeAtRestart (f); }

private:
    static StepResult refused()  { return StepResult::fail (FailureKind::other, "the operation was refused"); }

    static StepResult resultOf (const FileWriter& writer, const juce::Result& result)
    {
        return StepResult::of (result, kindOf (writer.failureKind()));
    }

    template <typename Operation>
    StepResult check (Kind kind, const char* doing, const juce::File& path, Operation operation)
    {
        if (! allow (kind, path))
            return refused();
        if (operation())
            return StepResult::ok();
        const auto report = SystemError::lastReport (doing, path);
        return StepResult::fail (kindOf (report.kind), wordsFor (report));
    }
};
