#pragma once

#include "FileHolders.h"

/** The system's reasons for a failed file operation. The system's side (SystemError_linux,
    SystemError_windows) only tells what happened: a kind, the path it concerns and the system's
    own words. What the user reads is worded here from that report, saying only what the system
    told: the kinds a user can do something about (a full disk, denied access, a file held by
    another program, a file where a folder belongs) are told apart, anything else keeps the
    system's own text. A guess at who holds a file is the caller's to add.
*/
namespace SystemError
{
    enum class Kind
    {
        diskFull,
        accessDenied,
        heldFolder,             // a folder that could not be moved, most likely for a file held in it
        inUse,
        fileWhereFolderBelongs, // the path is that of the file in the way
        readOnlyDisk,
        other
    };

    struct Report
    {
        Kind kind = Kind::other;
        juce::File path;
        juce::String doing;         // a verb phrase such as "write" or "rename"
        juce::String systemText;    // the system's own words, for Kind::other

        /** For a file in use or a held folder, the programs that hold it, where the system
            could tell.
        */
        std::vector<FileHolders::Holder> holders;
    };

    /** What the calling thread's last error (errno, GetLastError) says about doing something to
        path. Call it straight after the failed call, before anything else can change that error.
    */
    Report lastReport (const juce::String& doing, const juce::File& path);

    /** What one error code of the system's (errno on Linux, a Win32 code on Windows) says. */
    Report reportOf (int code, const juce::String& doing, const juce::File& path);

    /** The words a user reads for a report. The programs holding a file are named, at most
        maxHoldersNamed of them and each cut to maxHolderNameLength characters, then "and N more".
    */
    juce::String words (const Report&);

    constexpr int maxHoldersNamed = 3, maxHolderNameLength = 64;

    /** "Studio Host 5 (host.exe)", "host.exe" or "Studio Host 5", as much as is known. */
    juce::String nameOf (const FileHolders::Holder&);

    /** A failed result in the words for the calling thread's last error, or for one code. */
    juce::Result lastError (const juce::String& doing, const juce::File& path);
    juce::Result describe (int code, const juce::String& doing, const juce::File& path);

    /** The file that stops path from being made: the outermost file standing where path needs a
        folder, or path itself when none does.
    */
    juce::File fileInTheWay (const juce::File& path);

    /** The words for a file that stands where a folder belongs; path is the file in the way. */
    juce::String fileWhereFolderBelongs (const juce::File& path);

    /** Why a folder or file that others could change is not used. */
    juce::String othersCanChange (const juce::String& path);

    /** While one of these lives, reports on its thread name what lies below `actual` as if it lay
        below `shown`: a bundle is written under a working name, and the user knows only the
        bundle's own.
    */
    class ShownAs
    {
    public:
        ShownAs (const juce::File& actual, const juce::File& shown);
        ~ShownAs();

        /** The path as the user should read it. */
        static juce::File apply (const juce::File&);

        /** While one of these lives, its thread names paths as the thread that made `from`
            (here()) did then: a worker speaks of what it writes as its caller would. The names
            carried must outlive it.
        */
        class Carried
        {
        public:
            explicit Carried (const ShownAs* from);
            ~Carried();

        private:
            const ShownAs* previous;
            JUCE_DECLARE_NON_COPYABLE (Carried)
        };

        /** The names the calling thread shows now, for a Carried. */
        static const ShownAs* here();

    private:
        juce::File actual, shown;
        const ShownAs* outer;
        JUCE_DECLARE_NON_COPYABLE (ShownAs)
    };
}
