/*
 * Tests how the file that names the install folders is written and read. SettingsFile::apply gets
 * the maker's folder and a copy of the defaults; it writes a file when that folder has none, and
 * otherwise puts the paths it accepts in place of the defaults. The last test hands raw bytes to
 * SettingsFile::parse instead, where a path not accepted comes back empty. Folders are indexed in
 * the order VST3, CLAP, AAX.
 */
#include "SettingsFile.h"
#include "SystemFolders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Compared with the written attribute as it stands, which works because the text holds no quote,
// ampersand or angle bracket that XML would need escaped.
const char* const note =
    "These are the paths that all Quorvane installers will use for their respective formats. Edit them to personal "
    "taste, but keep in mind that some formats have specific homes. Use this feature at your own risk; follow the "
    "naming and separator conventions exactly as you see them, or you could end up with unintended consequences. If "
    "you delete this file, the next time you run the Plugin Manager for any QV product, a new one with the default "
    "locations will be written.";

// The maker's folder is not made here, so a test that needs it creates it. Members are built in
// the order of declaration: prefix is in place before defaultInstallFolders() runs for defaults,
// and is destroyed last.
class SettingsFileTest : public testing::Test
{
protected:
    juce::File settingsFolder() const  { return SettingsFile::folderIn (appData.get()); }
    juce::File settingsFile() const    { return settingsFolder().getChildFile (SettingsFile::fileName); }

    // Replaces whatever settings file an earlier call left, then reads it once. Each call starts
    // from a fresh copy of the defaults, so no case inherits a path from the one before.
    InstallFolders applyWith (const juce::String& contents)
    {
        settingsFolder().createDirectory();
        settingsFile().replaceWithText (contents);
        auto folders = defaults;
        SettingsFile::apply (settingsFolder(), folders);
        return folders;
    }

    ScopedWinePrefix prefix;
    TempFolder appData, elsewhere;
    const InstallFolders defaults = defaultInstallFolders();
};
} // namespace

TEST_F (SettingsFileTest, FirstStartWritesTheDefaultsByteForByte)
{
    settingsFolder().createDirectory();
    auto folders = defaults;
    SettingsFile::apply (settingsFolder(), folders);

    // The writer's continuation: a line break and 24 spaces, then the attribute with the one
    // space that precedes every attribute.
    const juce::String pad (juce::String::repeatedString (" ", 24) + " ");
    // Lines end with CR LF on every system, and the attributes come as CLAP, VST3, AAX, which is
    // not the order of the slots.
    const juce::String expected = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n")
        + "<Plugin_Manager_Settings Important_Note:=\"" + note + "\"\r\n"
        + pad + "CLAP_Path=\"C:\\Program Files\\Common Files\\CLAP\" VST3_Path=\"C:\\Program Files\\Common Files\\VST3\"\r\n"
        + pad + "AAX_Path=\"C:\\Program Files\\Common Files\\Avid\\Audio\\Plug-Ins\"/>\r\n";

    juce::MemoryBlock written;
    ASSERT_TRUE (settingsFile().loadFileAsData (written));
    EXPECT_EQ (written.toString(), expected);
    // The size is compared as well, because comparing strings stops at a null character.
    EXPECT_EQ (written.getSize(), (size_t) expected.getNumBytesAsUTF8());
    EXPECT_EQ (folders, defaults);

    // Nothing else appears in the maker's folder: the temporary file went into its place.
    EXPECT_EQ (settingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counting hidden files too must still give 1. With the count above, this shows that the
    // settings file is visible and that no hidden temporary file is left.
    EXPECT_EQ (settingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (SettingsFileTest, AFileThatCouldNotBeMadeDurableIsNotPutInPlace)
{
    settingsFolder().createDirectory();
    // Creating, flushing and renaming are made to fail in separate rounds. The folder has to be
    // empty after each, which also gives the next round the same start.
    for (const auto kind : { FileOperations::Kind::create, FileOperations::Kind::flush, FileOperations::Kind::rename })
    {
        auto folders = defaults;
        FailingOperations failing (kind, 1);
        SettingsFile::apply (settingsFolder(), folders, failing);
        EXPECT_EQ (folders, defaults);
        EXPECT_EQ (settingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0) << "nothing, not even half a file";
    }

    auto folders = defaults;
    SettingsFile::apply (settingsFolder(), folders);     // the next start tries again
    EXPECT_TRUE (settingsFile().existsAsFile());
}

TEST_F (SettingsFileTest, WithoutTheMakersFolderNothingIsWritten)
{
    // The maker's folder is deliberately not created first, and apply must not create it either.
    auto folders = defaults;
    SettingsFile::apply (settingsFolder(), folders);
    EXPECT_FALSE (settingsFolder().exists());
    EXPECT_EQ (folders, defaults);
}

TEST_F (SettingsFileTest, AFolderWhereTheFileShouldBeIsLeftAlone)
{
    // createDirectory makes the parents too, so the maker's folder exists and only the file's own
    // name is taken by a folder.
    settingsFile().createDirectory();
    auto folders = defaults;
    SettingsFile::apply (settingsFolder(), folders);
    EXPECT_TRUE (settingsFile().isDirectory());
    EXPECT_EQ (folders, defaults);
}

TEST_F (SettingsFileTest, ReadingKeepsDefaultsForUnusableValues)
{
    const auto chosen = elsewhere / "chosen VST3";
    chosen.createDirectory();
    const auto value = SystemFolders::toWindowsPath (chosen);

    struct Case { const char* what; juce::String contents; bool vst3Chosen; };
    // The root's name is not checked, but attribute names are, letter case included. A document
    // type is refused even when it declares nothing. An error after a readable path, such as a
    // second root, still costs the whole file. The last case is well formed and fails by size
    // alone: 65,536 trailing spaces take it past the limit. In the character reference case, a
    // path beginning with C would have that letter written as number 67.
    const Case cases[] = {
        { "not XML",                  "this is not XML", false },
        { "empty file",               "", false },
        { "another root name",        "<Other VST3_Path=\"" + value + "\"/>", true },
        { "attribute case differs",   "<Plugin_Manager_Settings vst3_path=\"" + value + "\"/>", false },
        { "attribute missing",        "<Plugin_Manager_Settings CLAP_Path=\"" + value + "\"/>", false },
        { "value empty",              "<Plugin_Manager_Settings VST3_Path=\"\"/>", false },
        { "value relative",           "<Plugin_Manager_Settings VST3_Path=\"Plug-Ins\\VST3\"/>", false },
        { "value absolute",           "<Plugin_Manager_Settings VST3_Path=\"" + value + "\"/>", true },
        { "forward slashes",          "<Plugin_Manager_Settings VST3_Path=\"" + value.replaceCharacter ('\\', '/') + "\"/>", true },
        { "recursive entity",         "<!DOCTYPE r [<!ENTITY a \"&a;\">]><Plugin_Manager_Settings VST3_Path=\"&a;\"/>", false },
        { "entity declared elsewhere", "<!DOCTYPE r [<!ENTITY a \"&xa;\">]><Plugin_Manager_Settings VST3_Path=\"&a;\"/>", false },
        { "billion laughs",           "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                                      "<Plugin_Manager_Settings VST3_Path=\"" + value + "\" CLAP_Path=\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"/>", false },
        { "a harmless document type", "<!DOCTYPE Plugin_Manager_Settings><Plugin_Manager_Settings VST3_Path=\"" + value + "\"/>", false },
        { "comments are fine",        "<!-- kept by IT --><Plugin_Manager_Settings VST3_Path=\"" + value + "\"/>", true },
        { "deeply nested",            "<Plugin_Manager_Settings VST3_Path=\"" + value + "\">" + juce::String::repeatedString ("<a>", 9000)
                                      + juce::String::repeatedString ("</a>", 9000) + "</Plugin_Manager_Settings>", true },
        { "character references",     "<Plugin_Manager_Settings VST3_Path=\"&#" + juce::String ((int) value[0]) + ";" + value.substring (1) + "\"/>", true },
        { "single quotes, content",   "<Plugin_Manager_Settings VST3_Path='" + value + "'> <a b=\"1\">text<![CDATA[<x>]]></a> </Plugin_Manager_Settings>", true },
        { "unknown entity",           "<Plugin_Manager_Settings VST3_Path=\"&a;" + value + "\"/>", false },
        { "empty references",         "<Plugin_Manager_Settings VST3_Path=\"&;&#;" + value + "\"/>", false },
        { "unclosed root",            "<Plugin_Manager_Settings VST3_Path=\"" + value + "\">", false },
        { "mismatched end tag",       "<Plugin_Manager_Settings VST3_Path=\"" + value + "\"><a></b></Plugin_Manager_Settings>", false },
        { "attribute twice",          "<Plugin_Manager_Settings VST3_Path=\"" + value + "\" VST3_Path=\"" + value + "\"/>", false },
        { "a second root",            "<Plugin_Manager_Settings VST3_Path=\"" + value + "\"/><Other/>", false },
        { "larger than 64 KiB",       "<Plugin_Manager_Settings VST3_Path=\"" + value + "\"/>" + juce::String::repeatedString (" ", 64 * 1024), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folders = applyWith (c.contents);
        EXPECT_EQ (folders[0], c.vst3Chosen ? chosen : defaults[0]);
        // The expected CLAP folder is worked out from the contents: only "attribute missing" gives
        // the chosen path there, so it also shows one folder changing while the others keep their
        // defaults. "billion laughs" has a CLAP_Path too, but with entities for a value, so the
        // default is expected.
        EXPECT_EQ (folders[1], c.contents.contains ("CLAP_Path=\"" + value) ? chosen : defaults[1]);
        EXPECT_EQ (folders[2], defaults[2]);
        EXPECT_EQ (settingsFile().loadFileAsString(), c.contents);   // never rewritten
    }
}

TEST_F (SettingsFileTest, AMissingFolderIsCreatedAndTheFileLeftUnchanged)
{
    // Neither a nor b exists yet, so the parents have to be made along with the last folder.
    const auto missing = elsewhere / "a/b/VST3";
    const auto contents = "<Plugin_Manager_Settings VST3_Path=\"" + SystemFolders::toWindowsPath (missing)
                        + "\" CLAP_Path=\"" + SystemFolders::toWindowsPath (elsewhere / "clap.txt") + "\"/>";
    (elsewhere / "clap.txt").replaceWithText ("a file, not a folder");

    const auto folders = applyWith (contents);
    EXPECT_EQ (folders[0], missing);
    EXPECT_TRUE (missing.isDirectory());
    EXPECT_EQ (folders[1], elsewhere / "clap.txt");          // taken as it is
    EXPECT_TRUE ((elsewhere / "clap.txt").existsAsFile());
    EXPECT_EQ (settingsFile().loadFileAsString(), contents);

    // A path longer than Windows allows is taken (a pass refuses it, saying why), but nothing
    // is made for it.
    auto deep = elsewhere / "deep";
    // Each level adds a separator and a letter, so the path grows by 40,000 characters. The file
    // must stay under 64 KiB all the same, or it would be refused for its size and the default
    // would come back instead of this path.
    for (int i = 0; i < 20000; ++i)
        deep = deep.getChildFile ("a");
    EXPECT_EQ (applyWith ("<Plugin_Manager_Settings VST3_Path=\"" + SystemFolders::toWindowsPath (deep) + "\"/>")[0], deep);
    EXPECT_FALSE ((elsewhere / "deep").exists());
}

TEST_F (SettingsFileTest, OnlyStrictTextWithRealCharactersIsRead)
{
    // This folder is never created, since only the paths that parse returns are compared. The path
    // is kept as std::string so that bytes which are not valid UTF-8 can be joined to it
    // unchanged.
    const auto chosen = elsewhere / "chosen";
    const auto path = SystemFolders::toWindowsPath (chosen).toStdString();
    // What is passed as after lands between the path and the closing quote, so one bad byte or
    // reference spoils an otherwise good value.
    const auto document = [&] (const std::string& before, const std::string& after = {})
    {
        return "<Plugin_Manager_Settings VST3_Path=\"" + before + path + after + "\"/>";
    };
    // Turns ASCII text into UTF-16 behind a byte order mark, one unit for each byte: the letter N
    // becomes 4E 00 in little-endian order and 00 4E in big-endian. The last three characters,
    // which close the attribute and the element, are held back so that the extra units fall at the
    // end of the path. The text must therefore have at least three characters.
    const auto utf16 = [] (const std::string& ascii, bool bigEndian, std::initializer_list<char16_t> extra = {})
    {
        std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
        const auto add = [&] (char16_t unit)
        {
            const char high = (char) (unit >> 8), low = (char) (unit & 0xff);
            bytes += bigEndian ? std::string { high, low } : std::string { low, high };
        };
        for (const auto c : ascii.substr (0, ascii.size() - 3))
            add ((char16_t) (unsigned char) c);
        for (const auto unit : extra)
            add (unit);
        for (const auto c : ascii.substr (ascii.size() - 3))
            add ((char16_t) (unsigned char) c);
        return bytes;
    };

    struct Case { const char* what; std::string bytes; bool believed; juce::String suffix; };
    // C0 AF and E0 80 AF are overlong forms of the slash, 2F. ED A0 80 stands for U+D800, and F4
    // 90 80 80 for U+110000, one past the last code point. The reference 10000004E would become
    // 4E, the letter N, if cut to 32 bits, so the overflow has to be noticed. The accepted pair
    // D83C DFB9 is U+1F3B9, the same character as F0 9F 8E B9 in the expected suffix.
    const Case cases[] = {
        { "plain UTF-8",                   document (""),                                         true,  "" },
        { "after a byte order mark",       "\xef\xbb\xbf" + document (""),                        true,  "" },
        { "a real non-ASCII name",         document ("", "\\Nimbr\xc3\xa4"),                      true,  juce::String::fromUTF8 ("\\Nimbr\xc3\xa4") },
        { "a byte above F4",               document ("", "\xff"),                                 false, "" },
        { "a lone continuation byte",      document ("", "\x80"),                                 false, "" },
        { "overlong slash",                document ("", "\xc0\xaf"),                             false, "" },
        { "overlong three bytes",          document ("", "\xe0\x80\xaf"),                         false, "" },
        { "a surrogate",                   document ("", "\xed\xa0\x80"),                         false, "" },
        { "above U+10FFFF",                document ("", "\xf4\x90\x80\x80"),                     false, "" },
        { "truncated at the end",          document ("") + "\xe2\x82",                            false, "" },
        { "a lead byte before the quote",  document ("", "\xf0"),                                 false, "" },
        { "a drive then a lead byte",      "<Plugin_Manager_Settings VST3_Path=\"C:\xf0\"/>",     false, "" },
        { "a control character",           document ("", "\x01"),                                 false, "" },
        { "a reference past 32 bits",      document ("", "&#xFFFFFFFFF;"),                        false, "" },
        { "a decimal past 32 bits",        document ("", "&#9999999999;"),                        false, "" },
        { "a reference past U+10FFFF",     document ("", "&#x110000;"),                           false, "" },
        { "one that wraps to a letter",    document ("", "\\&#x10000004E;"),                    false, "" },
        { "a reference to a surrogate",    document ("", "&#xD800;"),                             false, "" },
        { "a reference to U+FFFE",         document ("", "&#xFFFE;"),                             false, "" },
        { "a reference to a control",      document ("", "&#1;"),                                 false, "" },
        { "a reference to a letter",       document ("", "\\&#x4E;"),                             true,  "\\N" },
        { "UTF-16, little-endian",         utf16 (document (""), false),                          true,  "" },
        { "UTF-16, big-endian",            utf16 (document (""), true),                           true,  "" },
        { "UTF-16 with a pair",            utf16 (document (""), false, { u'\\', 0xd83c, 0xdfb9 }), true, juce::String::fromUTF8 ("\\\xf0\x9f\x8e\xb9") },
        { "UTF-16 with a lone surrogate",  utf16 (document (""), false, { 0xd83c }),              false, "" },
        { "UTF-16, a high surrogate, a letter", utf16 (document (""), false, { u'\\', 0xd83c, u'x' }), false, "" },
        { "UTF-16 of an odd length",       utf16 (document (""), false) + "x",                    false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The length is passed explicitly because the UTF-16 cases contain zero bytes, which would
        // end a C string early.
        const auto folders = SettingsFile::parse (juce::MemoryBlock (c.bytes.data(), c.bytes.size()));
        // parse does not fill in defaults: a refused document shows as an empty File, which
        // apply's callers never see in these tests.
        EXPECT_EQ (folders[0] != juce::File(), c.believed);
        if (c.believed)
        {
            // An accepted path comes back in the system's own spelling, so the suffix's
            // backslashes are turned into the local separator before comparing.
            EXPECT_EQ (folders[0], chosen.getFullPathName() + c.suffix.replaceCharacter ('\\', juce::File::getSeparatorChar()));
        }
    }
}
