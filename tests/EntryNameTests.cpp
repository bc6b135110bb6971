/*
 * Runs a table of archive entry names through EntryName::check against one bundle name and
 * compares the error text word for word, with an empty text for a name that is accepted. It then
 * checks how EntryName::partsBelowBundle splits a name into the parts under the bundle.
 */
#include "EntryName.h"

#include <gtest/gtest.h>

TEST (EntryName, TheOneRuleForWhereAnEntryMayLand)
{
    const juce::String bundle ("Nimbra 3.vst3");
    struct Case { juce::String name; const char* problem; };
    // Some names break two rules, and the expected text fixes which is reported:
    // "Other.vst3/../Nimbra 3.vst3/a" is refused for its '..' before its wrong top-level name, and
    // "C:Nimbra 3.vst3\\a" as absolute before its ':'. The fourth accepted name holds near misses:
    // '~' inside a name, CONSOLE, COM10 and nul-ish are not device names or home folders.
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
        SCOPED_TRACE (c.name.toStdString());
        // A successful juce::Result has an empty error message, which is what the "" rows match.
        EXPECT_EQ (EntryName::check (c.name, bundle).getErrorMessage(), c.problem);
    }
    // Both separators split, even mixed in one name; the bundle's own name is dropped and the
    // trailing slash adds no empty part. The bundle alone therefore gives an empty list.
    EXPECT_EQ (EntryName::partsBelowBundle ("Nimbra 3.vst3\\Contents/x/"), (juce::StringArray { "Contents", "x" }));
    EXPECT_TRUE (EntryName::partsBelowBundle ("Nimbra 3.vst3/").isEmpty());
}
