#pragma once

#include "SystemError.h"

/** Writes a new file straight to the system, checking every call. finish() makes the data
    durable and reports any error the system held back until then, so a file that finish()
    accepted is complete on the disk; close() leaves it to a flush of the folder it is in.
*/
class FileWriter
{
public:
    /** Creates a new file, readable by everyone and writable by its owner whatever the umask.
        Anything already at the path, a link included, makes the open fail: a link planted
        where the installer writes cannot redirect its writes.
    */
    explicit FileWriter (const juce::File&);

    /** A writer that never opens, for the reason given: what a refused creation hands back. */
    FileWriter (const juce::File&, const juce::Result& refusal);
    ~FileWriter();

    /** Ok once the file is open; otherwise why it could not be created. */
    juce::Result status() const;

    juce::Result write (const void* data, size_t size);

    /** Gives the new file its whole size at once, the room for it taken on the disk now, so that
        a full disk shows here and not while it is filled, and maps it for writing: what is
        decoded then goes straight into the file, through no buffer its size. Null with a failed
        result when the disk refuses; null with an ok result where the file system cannot take
        room ahead or map, and the caller writes instead. The mapping ends at close() or
        finish(); nothing is written any other way meanwhile.
    */
    juce::uint8* mapWhole (juce::uint64 size, juce::Result& result);

    /** Sets the file's times (creation, where the system keeps one, modification and access)
        through the open handle, never by path. Best effort: the times carry no meaning here.
    */
    void setTimes (juce::Time);

    /** Makes the data durable, then closes the file. */
    juce::Result finish();

    /** Closes the file, reporting any error the system held back until then, and leaves the data
        to be made durable with everything else written below a folder (FileSystem::flushTree):
        for the many files of one bundle, one flush in place of one each.
    */
    juce::Result close();

    /** The file this writer creates. */
    const juce::File& getFile() const  { return file; }

    /** What kind of failure the last failed call (or the creation) met, as the system told it. */
    SystemError::Kind failureKind() const  { return lastKind; }

private:
    /** The failure the calling thread's last error tells of, its kind kept for failureKind(). */
    juce::Result lastError (const char* doing)
    {
        const auto report = SystemError::lastReport (doing, file);
        lastKind = report.kind;
        return juce::Result::fail (SystemError::words (report));
    }

    /** Ends a mapping mapWhole() made, if any. */
    juce::Result unmap();

    struct Handle;
    std::unique_ptr<Handle> handle;
    juce::File file;
    juce::Result openResult = juce::Result::ok();
    SystemError::Kind lastKind = SystemError::Kind::other;
    JUCE_DECLARE_NON_COPYABLE (FileWriter)
};
