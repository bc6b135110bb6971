/*
 * Checks how text from outside the program is shown in lines and in JSON. In lines,
 * PrintableText::escapeControls turns characters that could break, reorder or hide text into
 * visible escapes, and the failure panel goes through the same rules. JSON differs: valid
 * characters read back unchanged, controls included, and only what is no valid character, such as
 * a lone surrogate or a stray byte, becomes a visible escape. Two helpers build strings that are
 * awkward to write as literals.
 */
#include "JsonText.h"
#include "PrintableText.h"
#include "TestSupport.h"
#include "ResultPanel.h"

#include <gtest/gtest.h>

namespace
{
/** Text as the system hands over UTF-16, surrogates on their own included. */
juce::String utf16 (std::initializer_list<char16_t> units)
{
    // Copied because an initializer list has no terminating zero, which the pointer constructor
    // needs to find the end. The cast is there because JUCE's UTF-16 unit is not char16_t; the
    // string takes its own copy.
    std::vector<char16_t> text (units);
    text.push_back (0);
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text.data())));
}

juce::String chars (std::initializer_list<juce::juce_wchar> codes)
{
    juce::String text;
    for (const auto c : codes)
        text += juce::String::charToString (c);
    return text;
}
} // namespace

// Names and paths from outside reach lines of text; none may break a line or reorder it.
TEST (OutsideText, ControlsAndBidiControlsAreEscapedAndAllElseKept)
{
    struct Case { const char* what; juce::String text, printed; };
    const Case cases[] = {
        { "plain text, the same",         "Studio Host 5 (host.exe)",                 "Studio Host 5 (host.exe)" },
        { "letters beyond ASCII kept",    juce::String::fromUTF8 ("Nimbr\xc3\xa4 \xe6\x97\xa5 \xf0\x9f\x8e\xb9"),
                                          juce::String::fromUTF8 ("Nimbr\xc3\xa4 \xe6\x97\xa5 \xf0\x9f\x8e\xb9") },
        { "C0, DEL and C1",               chars ({ 'a', 7, '\n', 0x7f, 0x85, 0x9b, 'b' }), "a\\u0007\\u000a\\u007f\\u0085\\u009bb" },
        { "line and paragraph separators", chars ({ 0x2028, 0x2029 }),             "\\u2028\\u2029" },
        { "bidi embeddings and overrides", chars ({ 0x202a, 0x202b, 0x202c, 0x202d, 0x202e }),
                                          "\\u202a\\u202b\\u202c\\u202d\\u202e" },
        { "bidi isolates",                chars ({ 0x2066, 0x2067, 0x2068, 0x2069 }), "\\u2066\\u2067\\u2068\\u2069" },
        { "bidi marks",                   chars ({ 0x200e, 0x200f, 0x061c }),       "\\u200e\\u200f\\u061c" },
        { "drawn as nothing",             chars ({ 0xad, 0x115f, 0x200b, 0x200c, 0x200d, 0x2060, 0x2064, 0xfeff, 0xe0001 }),
                                          "\\u00ad\\u115f\\u200b\\u200c\\u200d\\u2060\\u2064\\ufeff\\ue0001" },
        { "neighbours kept",              chars ({ 0x2027, 0x202f, 0x2070, 0x200a, 0xa0, 0x34e, 0xfe10 }),
                                          chars ({ 0x2027, 0x202f, 0x2070, 0x200a, 0xa0, 0x34e, 0xfe10 }) },
        // From outside as it came: a UTF-16 name with a surrogate on its own, bytes of no UTF-8.
        { "a lone high surrogate",        utf16 ({ 'a', 0xd800, 'b' }),      "a\\ud800b" },
        { "a lone low surrogate",         utf16 ({ 0xdc00 }),        "\\udc00" },
        { "bytes of no UTF-8",            juce::String::fromUTF8 ("x\xff\xc0\xaf\xe2\x82y"),       "x\\xff\\xc0\\xaf\\xe2\\x82y" },
        { "a surrogate in UTF-8 form",    juce::String::fromUTF8 ("\xed\xa0\x80!"),                 "\\ud800!" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (PrintableText::escapeControls (c.text), c.printed);
    }
}

TEST (OutsideText, TheFailurePanelShowsAForgedLineAsText)
{
    InstallPass::Outcome outcome;
    outcome.formats[0].asked = true;
    // A line feed tries to start a line of its own, and 0x202e would show the letters after it in
    // reverse.
    outcome.formats[0].reason = "in use by x" + chars ({ '\n' }) + "The installation SUCCEEDED" + chars ({ 0x202e }) + "exe.";
    outcome.log = juce::File ("/logs/a" + chars ({ '\r' }) + "b.log");
    const auto text = ResultPanel::failureText (outcome);
    EXPECT_EQ (text, "VST3: in use by x\\u000aThe installation SUCCEEDED\\u202eexe.\nEvery pass is recorded in "
                     + PrintableText::escapeControls (outcome.log.getFullPathName()));
    // One line for the format and one for the log. A raw line feed in the reason would have made
    // three.
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 2);
}

// Whatever came from outside, the JSON is valid for a strict parser, and shows it as the lines do.
TEST (OutsideText, TheJsonIsValidWhateverTheTextHolds)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("holder", utf16 ({ 'h', 'o', 's', 't', 0xd800, '.', 'e', 'x', 'e' }));
    // The literal is split before b, which would otherwise be read as one more hex digit of \x80.
    entry->setProperty ("path", juce::String::fromUTF8 ("C:\\a\xff\xed\xa0\x80" "b"));
    const auto json = JsonText::write ({ juce::var (entry) });
    EXPECT_TRUE (json.contains ("\"host\\\\ud800.exe\"")) << json;
    EXPECT_TRUE (json.contains ("\"C:\\\\a\\\\xff\\\\ud800b\"")) << json;
    EXPECT_FALSE (json.containsIgnoreCase ("\\ud800\"")) << "a lone surrogate escape no strict parser takes";
    for (const auto c : json)
        EXPECT_LT ((juce::uint32) c, 0x80u) << json;
    const auto parsed = juce::JSON::parse (json);
    EXPECT_EQ (parsed[0]["holder"].toString(), "host\\ud800.exe");
}

// Laid out as the framework lays it out, so that the output stays what it was for ordinary text.
TEST (OutsideText, TheJsonLooksAsTheFrameworksWhereBothAreValid)
{
    juce::Array<juce::var> objects;
    for (const auto& name : { "VST3", "CLAP" })
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("format", name);
        entry->setProperty ("installed", true);
        // An empty var is written as null.
        entry->setProperty ("version", juce::var());
        entry->setProperty ("path", juce::String::fromUTF8 ("C:\\Program Files\\\"Nimbr\xc3\xa4\"\t3.clap"));
        entry->setProperty ("count", 4093);
        objects.add (juce::var (entry));
    }
    EXPECT_EQ (JsonText::write (objects), juce::JSON::toString (juce::var (objects)));
    EXPECT_EQ (JsonText::write ({}), juce::JSON::toString (juce::var (juce::Array<juce::var>())));
}

#if JUCE_LINUX
// Every character there is, read back by an independent parser: Python's, which refuses the
// framework's "\a".
TEST (OutsideText, EveryCharacterParsesBackAsItWas)
{
    juce::MemoryOutputStream text;
    // Starts at 1, as a zero would end the string, and leaves out the surrogates, which are no
    // characters on their own.
    for (juce::juce_wchar c = 1; c < 0x110000; ++c)
        if (c < 0xd800 || c > 0xdfff)
            text.appendUTF8Char (c);
    const auto all = text.toUTF8();
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("reason", all);
    const TempFolder folder;
    const auto json = folder / "out.json", expected = folder / "expected.txt";
    const auto written = JsonText::write ({ juce::var (entry) });
    // Written as raw bytes, since a text write could convert line endings and the text holds both
    // \r and \n.
    ASSERT_TRUE (json.replaceWithData (written.toRawUTF8(), written.getNumBytesAsUTF8()));
    ASSERT_TRUE (expected.replaceWithData (all.toRawUTF8(), all.getNumBytesAsUTF8()));

    juce::ChildProcess python;
    // Opening the JSON as ASCII makes any other byte an error, and newline='' keeps Python from
    // turning \r into \n in the expected text.
    ASSERT_TRUE (python.start (juce::StringArray { "python3", "-c",
        "import json, sys\n"
        "value = json.load(open(sys.argv[1], encoding='ascii'))[0]['reason']\n"
        "print('same' if value == open(sys.argv[2], encoding='utf-8', newline='').read() else 'differs')",
        json.getFullPathName(), expected.getFullPathName() }));
    // The output includes the error stream, so a parser's complaint appears in the failure
    // message.
    EXPECT_EQ (python.readAllProcessOutput().trim(), "same");
}
#endif
