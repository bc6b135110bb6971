/*
 * Checks how archive entry names are judged, going from one name to a whole archive to a single
 * character. Rows of input and expected text run through EntryName::check for a name by itself,
 * then through EntryName::checkNoTwins for names that clash with one another, and the last test
 * pins the case folding in NameCase. Expected errors are compared as whole strings, so rewording a
 * message or changing which rule answers first breaks a row. No archive is unpacked: the
 * directories are filled in by hand with names alone.
 */
#include "EntryName.h"
#include "NameCase.h"

#include <gtest/gtest.h>

TEST (EntryName, TheOneRuleForWhereAnEntryMayLand)
{
    const juce::String bundle ("Nimbra 3.vst3");
    // An empty problem marks a name that must be accepted.
    struct Case { juce::String name; const char* problem; };
    // Several rows break two rules and so fix which one is reported: "Other.vst3/../Nimbra
    // 3.vst3/a" also starts at the wrong top level, yet must be refused for its '..', and
    // "C:Nimbra 3.vst3\a" counts as absolute, not as a name with a ':'. Device names match
    // whatever their case, extension or spaces before the dot ("Aux .dll"), but only as a whole:
    // CONSOLE, COM10 and nul-ish pass.
    const Case cases[] = {
        { "Nimbra 3.vst3/",                                     "" },
        { "Nimbra 3.vst3\\Contents\\x86_64-win\\Nimbra 3.vst3", "" },
        { "Nimbra 3.vst3/Contents/Resources/moduleinfo.json",   "" },
        { "Nimbra 3.vst3/a~b/CONSOLE/COM10/nul-ish/.hidden",    "" },
        { "Nimbra 3.vst3",                                      "" },
        { "",                                   "is an absolute path" },
        { "/Nimbra 3.vst3/a",                   "is an absolute path" },
        { "\\Nimbra 3.vst3\\a",                 "is an absolute path" },
        { "C:Nimbra 3.vst3\\a",                 "is an absolute path" },
        { "Nimbra 3.vst3/../../evil.dll",       "climbs out of its folder with '..'" },
        { "Other.vst3/../Nimbra 3.vst3/a",      "climbs out of its folder with '..'" },
        { "Other.vst3/a",                       "does not lie below the top-level name \"Nimbra 3.vst3\"" },
        { "nimbra 3.vst3/a",                    "does not lie below the top-level name \"Nimbra 3.vst3\"" },
        { "Nimbra 3.vst3//a",                   "has an empty or '.' part" },
        { "Nimbra 3.vst3/./a",                  "has an empty or '.' part" },
        { "Nimbra 3.vst3/a:stream",             "has a ':' in a name (an alternate data stream on Windows)" },
        { "Nimbra 3.vst3/a\tb",                 "has a control character in a name" },
        { "Nimbra 3.vst3/a\x7f",                "has a control character in a name" },
        { "Nimbra 3.vst3/a?b",                  "has a character Windows does not allow in names" },
        { "Nimbra 3.vst3/a|b",                  "has a character Windows does not allow in names" },
        { "Nimbra 3.vst3/~",                    "has a name starting with '~' (a home folder on Linux)" },
        { "Nimbra 3.vst3/~root/.bashrc",        "has a name starting with '~' (a home folder on Linux)" },
        { "Nimbra 3.vst3/Contents./a",          "has a name ending with a dot or a space, which Windows drops" },
        { "Nimbra 3.vst3/a ",                   "has a name ending with a dot or a space, which Windows drops" },
        { "Nimbra 3.vst3/NUL",                  "names a Windows device (\"NUL\")" },
        { "Nimbra 3.vst3/con.txt",              "names a Windows device (\"con.txt\")" },
        { "Nimbra 3.vst3/Aux .dll",             "names a Windows device (\"Aux .dll\")" },
        { "Nimbra 3.vst3/a/COM1/b",             "names a Windows device (\"COM1\")" },
        { "Nimbra 3.vst3/lpt9.log",             "names a Windows device (\"lpt9.log\")" },
        { "Nimbra 3.vst3/CONOUT$",              "names a Windows device (\"CONOUT$\")" },
    };

    for (const auto& c : cases)
    {
        // The rows share one assertion, so a failure would not tell which name it was about
        // without this.
        SCOPED_TRACE (c.name.toStdString());
        EXPECT_EQ (EntryName::check (c.name, bundle).getErrorMessage(), c.problem);
    }
    // Both separators split the name, the bundle's own name is dropped, and the trailing slash
    // adds no empty part.
    EXPECT_EQ (EntryName::partsBelowBundle ("Nimbra 3.vst3\\Contents/x/"), (juce::StringArray { "Contents", "x" }));
    EXPECT_TRUE (EntryName::partsBelowBundle ("Nimbra 3.vst3/").isEmpty());
}

TEST (EntryName, NamesWindowsWouldTakeForOneAreRefusedNamingBoth)
{
    const juce::String bundle ("Nimbra 3.vst3");
    // The names stand in archive order, which matters: the message gives the later entry first,
    // then the one it clashes with.
    struct Case { std::vector<const char*> names; const char* problem; };     // UTF-8
    // A clash may lie in a folder no entry lists: a/b/c/d and a/B/c/e differ at the second part,
    // and each folder is reported through the entry below it. Where a clash is both of case and of
    // file against folder, as with a/b and A, the case message wins. ß and SS may stand together,
    // since folding never turns one letter into two.
    const Case cases[] = {
        { { "Nimbra 3.vst3/", "Nimbra 3.vst3/Contents/", "Nimbra 3.vst3/Contents/a", "Nimbra 3.vst3/Contents/b/c" }, "" },
        // A folder's own entry after the files in it, as some archivers write them.
        { { "Nimbra 3.vst3/Contents/a", "Nimbra 3.vst3/Contents/" }, "" },
        { { "Nimbra 3.vst3/a.txt", "Nimbra 3.vst3/Ä.txt", "Nimbra 3.vst3/ß", "Nimbra 3.vst3/SS" }, "" },
        { { "Nimbra 3.vst3/Contents/casetwin.txt", "Nimbra 3.vst3/Contents/CaseTwin.txt" },
          "entry \"Nimbra 3.vst3/Contents/CaseTwin.txt\" and entry \"Nimbra 3.vst3/Contents/casetwin.txt\" name one file on Windows, "
          "which does not tell names apart by their case" },
        { { "Nimbra 3.vst3/ä.txt", "Nimbra 3.vst3/Ä.txt" },
          "entry \"Nimbra 3.vst3/Ä.txt\" and entry \"Nimbra 3.vst3/ä.txt\" name one file on Windows, which does not tell names apart by their case" },
        { { "Nimbra 3.vst3/Contents/a", "Nimbra 3.vst3/contents/b" },
          "entry \"Nimbra 3.vst3/contents/b\" and entry \"Nimbra 3.vst3/Contents/a\" name one folder on Windows, "
          "which does not tell names apart by their case" },
        { { "Nimbra 3.vst3/a/b/c/d", "Nimbra 3.vst3/a/B/c/e" },
          "entry \"Nimbra 3.vst3/a/B/c/e\" and entry \"Nimbra 3.vst3/a/b/c/d\" name one folder on Windows, "
          "which does not tell names apart by their case" },
        { { "Nimbra 3.vst3/x", "Nimbra 3.vst3\\x" }, "entry \"Nimbra 3.vst3\\x\" is in the archive twice" },
        { { "Nimbra 3.vst3/d/", "Nimbra 3.vst3/d/" }, "entry \"Nimbra 3.vst3/d/\" is in the archive twice" },
        { { "Nimbra 3.vst3/a", "Nimbra 3.vst3/a/b" }, "entry \"Nimbra 3.vst3/a/b\" and entry \"Nimbra 3.vst3/a\" take one name for a file and a folder" },
        { { "Nimbra 3.vst3/a/b", "Nimbra 3.vst3/a" }, "entry \"Nimbra 3.vst3/a\" and entry \"Nimbra 3.vst3/a/b\" take one name for a file and a folder" },
        { { "Nimbra 3.vst3/a/b", "Nimbra 3.vst3/A" }, "entry \"Nimbra 3.vst3/A\" and entry \"Nimbra 3.vst3/a/b\" name one file on Windows, "
                                                      "which does not tell names apart by their case" },
        // Names the one rule refuses are left to it.
        { { "Nimbra 3.vst3/a", "Nimbra 3.vst3/A.", "Other.vst3/a" }, "" },
    };

    for (const auto& c : cases)
    {
        ZipDirectory directory;
        // Every value but the name is zero, so the verdict has to come from the names. They go
        // through fromUTF8 because juce::String's plain constructor expects ASCII.
        for (const auto* name : c.names)
            directory.entries.push_back ({ juce::String::fromUTF8 (name), 0, 0, 0, 0, 0, 0, 0, 0 });
        // In the refused rows the last entry is the one that completes the clash. back() needs at
        // least one name in a row.
        SCOPED_TRACE (directory.entries.back().name.toStdString());
        const auto problem = juce::String::fromUTF8 (c.problem);
        // The shared prefix is added only to a refusal; an accepted row must compare equal to an
        // empty message.
        EXPECT_EQ (EntryName::checkNoTwins (directory, bundle).getErrorMessage(),
                   problem.isEmpty() ? juce::String() : "the archive is damaged: " + problem);
    }
}

TEST (NameCase, UpperCasesAsNtfsDoesAndNothingMore)
{
    struct Case { juce::juce_wchar c, upper; };
    // No single offset serves: ä drops by 0x20 to 0xc4, ÿ rises to 0x178, and 0x101 drops by one
    // while its neighbour 0x100 stays. 0x10428 does have a capital in Unicode, but must come back
    // unchanged.
    const Case cases[] = {
        { 'a', 'A' }, { 'z', 'Z' }, { 'A', 'A' }, { '0', '0' }, { '_', '_' },
        { 0xe4, 0xc4 },         // ä
        { 0xff, 0x178 },        // ÿ
        { 0x101, 0x100 }, { 0x100, 0x100 }, { 0x12f, 0x12e },     // a run of every other letter
        { 0xdf, 0xdf },         // ß: its upper case is two letters
        { 0x3c9, 0x3a9 },       // ω
        { 0x44f, 0x42f },       // я
        { 0xff41, 0xff21 },     // fullwidth a
        { 0x3042, 0x3042 },     // あ
        { 0x10428, 0x10428 },   // beyond the Basic Multilingual Plane: its own
    };
    for (const auto& c : cases)
        EXPECT_EQ ((int) NameCase::upperAsWindows (c.c), (int) c.upper) << std::hex << (int) c.c;
    // Folding a whole path leaves the space, digit, dots and slash alone, so its parts stay where
    // they were.
    EXPECT_EQ (NameCase::foldedAsWindows (juce::String::fromUTF8 ("Nimbrä 3.vst3/Contents")), juce::String::fromUTF8 ("NIMBRÄ 3.VST3/CONTENTS"));
}
