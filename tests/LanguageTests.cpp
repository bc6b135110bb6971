// The window's languages: which one a system's or a user's code chooses, the catalogues' words
// with their placeholders, and every text of every language measured against its room with the
// real fonts, on each screen and panel, at the smallest and largest sizes.

#include "Catalogue.h"
#include "DisplayLanguage.h"
#include "DrawnWords.h"
#include "InstallEngine.h"
#include "Language.h"
#include "MainComponent.h"
#include "ResultPanel.h"
#include "ScreenDriver.h"
#include "ScreenUnderTest.h"
#include "TestSupport.h"
#include "Words.h"

#include <gtest/gtest.h>

namespace
{
/** Speaks a language while it lives; English after. */
struct Speaking
{
    // The language is one setting shared by the whole program, so what is built or painted while
    // this object lives comes out in it. The end of the object sets English, not the language
    // spoken before, so an object nested in another would leave English behind for the rest of the
    // outer one.
    explicit Speaking (Language l)  { Words::speak (l); }
    ~Speaking()                     { Words::speak (Language::english); }
};

// An absent language becomes a plain word, so a table can expect it the way it expects a code, and
// a failed case prints something readable.
juce::String codeOrNone (std::optional<Language> l)
{
    return l.has_value() ? juce::String (Languages::codeOf (*l)) : juce::String ("none");
}
} // namespace

TEST (Languages, ACodeChoosesTheLanguageOrItsNeighbourOrNone)
{
    // Region, encoding and modifier fall away when the language itself is carried: de_DE.UTF-8
    // gives de, it_IT@euro gives it. For Chinese the script outranks the region: zh_HK.UTF-8 gives
    // none, yet zh-Hans-HK gives zh-CN. C and POSIX count as English, while an empty or broken
    // code gives none, which lets a list of languages move on to its next entry.
    const std::pair<const char*, const char*> cases[] = {
        { "de", "de" },         { "de-AT", "de" },       { "de_DE.UTF-8", "de" },  { "DE", "de" },
        { "fr-CA", "fr" },      { "es-419", "es" },      { "it_IT@euro", "it" },   { "pt-PT", "pt-BR" },
        { "pt_BR.UTF-8", "pt-BR" }, { "ja-JP", "ja" },   { "ja_JP.UTF-8", "ja" },  { "zh-CN", "zh-CN" },
        { "zh_SG", "zh-CN" },   { "zh-Hans-HK", "zh-CN" }, { "zh", "zh-CN" },      { "zh-TW", "none" },
        { "zh_HK.UTF-8", "none" }, { "zh-Hant", "none" }, { "ko-KR", "none" },     { "ar-EG", "none" },
        { "en-GB", "en" },      { "C", "en" },           { "POSIX", "en" },        { "C.UTF-8", "en" },
        { "qps-ploc", "qps-ploc" }, { "", "none" },      { "-", "none" },          { "e", "none" },
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ (codeOrNone (Languages::fromCode (code)), expected) << code;

    // The first of the system's that is carried; English when none is.
    EXPECT_EQ (Languages::firstOf ({ "zh-TW", "ko", "ja-JP", "de" }), Language::japanese);
    EXPECT_EQ (Languages::firstOf ({ "ko", "ar" }), Language::english);
    EXPECT_EQ (Languages::firstOf ({}), Language::english);
}

#if JUCE_LINUX
// The choice is driven through the real environment of the test process, which later tests share,
// so the three variables are saved first and put back last.
TEST (Languages, TheSystemsLanguageIsTheFirstOfLcAllLcMessagesAndLang)
{
    // A null pointer stands for a variable that is not set, and "" for one that is set but empty.
    // An empty one must be passed over too: in the second case LC_ALL is empty and LC_MESSAGES
    // decides, giving German.
    struct Case { const char* all; const char* messages; const char* lang; Language expected; };
    const Case cases[] = {
        { "fr_FR.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", Language::french },
        { "",            "de_DE.UTF-8", "ja_JP.UTF-8", Language::german },
        { nullptr,       nullptr,       "ja_JP.UTF-8", Language::japanese },
        { nullptr,       nullptr,       "zh_TW.UTF-8", Language::english },
        { nullptr,       nullptr,       nullptr,       Language::english },
    };
    // The value is copied into a string because the pointer getenv returns may not outlive the
    // next setenv. An unset variable is kept as nullopt, apart from an empty one, so that each can
    // be restored as it was.
    const auto kept = [] (const char* name) { const auto* v = std::getenv (name); return v != nullptr ? std::optional<std::string> (v) : std::nullopt; };
    const auto all = kept ("LC_ALL"), messages = kept ("LC_MESSAGES"), lang = kept ("LANG");
    // The 1 makes setenv replace a value already there; without it a case would run with the
    // machine's own locale.
    const auto set = [] (const char* name, const char* value) { value != nullptr ? setenv (name, value, 1) : unsetenv (name); };
    for (const auto& c : cases)
    {
        set ("LC_ALL", c.all);
        set ("LC_MESSAGES", c.messages);
        set ("LANG", c.lang);
        // EXPECT rather than ASSERT: a failed case must not leave the test before the variables
        // are restored below.
        EXPECT_EQ (Languages::firstOf (displayLanguages()), c.expected) << (c.lang != nullptr ? c.lang : "(none)");
    }
    set ("LC_ALL", all ? all->c_str() : nullptr);
    set ("LC_MESSAGES", messages ? messages->c_str() : nullptr);
    set ("LANG", lang ? lang->c_str() : nullptr);
}
#endif

TEST (Words, TranslationsKeepTheirPlaceholdersAndArgumentsStayAsGiven)
{
    EXPECT_EQ (Words::in (Language::german, "INSTALL"), "INSTALLIEREN");
    EXPECT_EQ (Words::in (Language::english, "INSTALL"), "INSTALL");
    // A text no catalogue knows comes back unchanged, so a missing translation shows English
    // instead of an empty label.
    EXPECT_EQ (Words::in (Language::german, "not a message of the window"), "not a message of the window");
    EXPECT_EQ (Words::fill (Words::in (Language::german, "Select to update {1} to {2}"), { "VST3", "3.0.14" }),
               "Auswählen, um VST3 auf 3.0.14 zu aktualisieren");
    // Japanese puts the arguments where its grammar wants them.
    EXPECT_EQ (Words::fill (Words::in (Language::japanese, "Version {1} for Windows"), { "3.0.14" }),
               juce::String::fromUTF8 ("Windows \xe7\x89\x88 \xe3\x83\x90\xe3\x83\xbc\xe3\x82\xb8\xe3\x83\xa7\xe3\x83\xb3 3.0.14"));

    // The number in a placeholder picks the argument, counted from 1, whatever its place in the
    // message. Filling is a single pass: "{1}" with the arguments "{2}" and "x" gives "{2}", where
    // a second pass would give "x". Braces that do not hold a number and close are ordinary text.
    struct Case { const char* message; juce::StringArray arguments; const char* expected; };
    const Case cases[] = {
        { "{2} after {1}",   { "a", "b" },       "b after a" },
        { "{1} and {3}",     { "a" },            "a and {3}" },         // one missing stays as it is
        { "{1}",             { "{2}", "x" },     "{2}" },               // an argument is not filled again
        { "{x} {} {1",       { "a" },            "{x} {} {1" },
        { "",                { "a" },            "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Words::fill (c.message, c.arguments), c.expected) << c.message;
}

TEST (Words, EveryCatalogueTranslatesEveryMessage)
{
    const auto messages = allMessages();
    // The checks below compare the tables with each other, and empty tables would agree on
    // everything; this lower bound keeps the test from passing on nothing.
    ASSERT_GT (messages.size, 40u);
    for (const auto language : Languages::carried())
    {
        // The messages are themselves the English texts, so English has no translation to check.
        if (language == Language::english)
            continue;
        const auto catalogue = catalogueOf (language);
        // It has to stop the test here: the loop reads both tables with one index and would run
        // past the end of a shorter catalogue.
        ASSERT_EQ (catalogue.size, messages.size) << Languages::codeOf (language);
        for (size_t i = 0; i < messages.size; ++i)
        {
            // Entries are paired by position, so each catalogue must hold the messages in the same
            // order as the list of all messages. The text is compared, not the pointer.
            EXPECT_STREQ (catalogue.entries[i].english, messages.entries[i].english);
            EXPECT_STRNE (catalogue.entries[i].translated, "") << messages.entries[i].english;
        }
    }
}

TEST (Words, ThePseudoLanguageLengthensAndAccentsAndKeepsPlaceholders)
{
    const auto english = juce::String ("Select to update {1} to {2}");
    const auto pseudo = Words::pseudo (english);
    EXPECT_TRUE (pseudo.startsWith ("[") && pseudo.endsWith ("]")) << pseudo;
    // The sample has 27 characters, and 27 * 14 / 10 is 37 in whole numbers, so the pseudo text
    // needs at least 37, its brackets included.
    EXPECT_GE (pseudo.length(), english.length() * 14 / 10) << pseudo;
    EXPECT_TRUE (pseudo.contains ("{1}") && pseudo.contains ("{2}")) << pseudo;
    // Only the plain vowels are looked for; their accented forms are other characters and pass.
    EXPECT_FALSE (pseudo.containsAnyOf ("aeiouAEIOU")) << pseudo;
    // Filling comes after the accenting, so the placeholder must still be found in the changed
    // text.
    EXPECT_EQ (Words::fill (Words::in (Language::pseudo, "Selects {1}"), { "VST3" }).contains ("VST3"), true);
}

TEST (Words, AFailureSaysWhatItMeansInTheWindowsLanguageAndKeepsTheReasonAsWorded)
{
    InstallPass::Outcome outcome;
    const auto slot = shippedSlots[0];
    // A reference into the outcome: changing the failure's kind further down changes what the
    // later call to failureText sees.
    auto& f = outcome.formats[(size_t) slot];
    f.asked = true;
    f.reason = "the disk is full: there is no room to write /x";
    f.failure = FailureKind::diskFull;
    outcome.log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("PluginManager.log");
    // The path differs between machines, so the expected texts are put together from the outcome's
    // own log file.
    const auto log = outcome.log.getFullPathName();
    const auto name = formatNames[slot];

    // English says it as it always has.
    EXPECT_EQ (ResultPanel::failureText (outcome), name + ": the disk is full: there is no room to write /x\n"
                                                   "Every pass is recorded in " + log);
    {
        // The meaning is translated, while the reason follows in brackets exactly as it was
        // recorded. The block ends the German before the French below begins.
        const Speaking german (Language::german);
        EXPECT_EQ (ResultPanel::failureText (outcome),
                   name + juce::String::fromUTF8 (": Der Datentr\xc3\xa4ger ist voll: Geben Sie Speicherplatz frei und installieren Sie erneut. "
                                                  "(the disk is full: there is no room to write /x)\n"
                                                  "Jeder Durchgang wird in ") + log + " protokolliert");
    }
    // A kind with nothing to add keeps the reason alone.
    f.failure = FailureKind::other;
    const Speaking french (Language::french);
    EXPECT_TRUE (ResultPanel::failureText (outcome).startsWith (name + ": the disk is full")) << ResultPanel::failureText (outcome);
}

namespace
{
/** What of a text drawn does not fit its room: empty when it fits. */
juce::String overflowOf (const DrawnWords::Drawn& d)
{
    // A text that wraps is judged by its height alone, once laid out at the room's width; one that
    // does not is judged by its width alone.
    if (d.wraps)
    {
        juce::GlyphArrangement lines;
        // The first baseline lies one ascent down, which puts the top of the text at 0, so the
        // bottom of the bounding box is the height of all the lines together.
        lines.addJustifiedText (d.font, d.text, 0.0f, d.font.getAscent(), d.room.getWidth(), juce::Justification::topLeft);
        const auto height = lines.getBoundingBox (0, -1, true).getBottom();
        // Half a pixel is allowed for fractions in the font's measures: in a room 40 high, 40.4
        // passes and 40.6 does not.
        return height <= d.room.getHeight() + 0.5f ? juce::String()
                                                   : "is " + juce::String (height, 1) + " high in a room " + juce::String (d.room.getHeight(), 1) + " high";
    }
    const auto width = d.font.getStringWidthFloat (d.text);
    return width <= d.room.getWidth() + 0.5f ? juce::String()
                                             : "is " + juce::String (width, 1) + " wide in a room " + juce::String (d.room.getWidth(), 1) + " wide";
}

/** The texts of a component, its children's included, that do not fit, as painted now. */
juce::StringArray overflowsIn (juce::Component& c)
{
    // It has to exist before the painting below, since the list it holds afterwards is what gets
    // measured.
    DrawnWords::Noting noting;
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    // Painting into an image needs no window on a desktop. The true ignores the component's own
    // opacity, so one that is faded is still painted in full.
    c.paintEntireComponent (g, true);
    juce::StringArray overflows;
    for (const auto& d : noting.drawn)
        if (const auto overflow = overflowOf (d); overflow.isNotEmpty())
            overflows.add ("\"" + d.text + "\" " + overflow);
    return overflows;
}

/** Every hover help of the main screen, measured against the help line. */
juce::StringArray helpOverflows (MainComponent& screen)
{
    // A help text shows only while its button is hovered, so painting the screen would not bring
    // them up; each is measured with the label's own font instead.
    juce::StringArray overflows;
    auto& label = *on (screen).helpLabel();
    for (auto* button : screen.keyboardOrder())
    {
        const auto text = screen.helpTextFor (*button);
        const auto width = label.getFont().getStringWidthFloat (text);
        // The room is the label's width less its left and right border: 300 wide with 5 on each
        // side leaves 290, and a text up to 290.5 passes.
        if (width > (float) label.getWidth() - (float) label.getBorderSize().getLeftAndRight() + 0.5f)
            overflows.add ("hover help \"" + text + "\" is " + juce::String (width, 1) + " wide in a line " + juce::String (label.getWidth()) + " wide");
    }
    return overflows;
}
} // namespace

class LanguageFit : public ScreenUnderTest, public ::testing::Test
{
};

TEST_F (LanguageFit, EveryTextOfEveryLanguageFitsItsRoomOnEveryScreenAtEverySize)
{
    ASSERT_OK (installStandIn (shippedSlots[0]));       // one status of each kind
    // Copied into a vector so that the pseudo-language can join the carried ones.
    auto languages = std::vector<Language> (Languages::carried().begin(), Languages::carried().end());
    languages.push_back (Language::pseudo);
    for (const auto language : languages)
    {
        // The language is set before any screen is made, and every screen below is made anew for
        // each language and size, so none keeps words from the round before.
        const Speaking speaking (language);
        for (const int side : { 300, 600, 1400 })
        {
            SCOPED_TRACE (juce::String (Languages::codeOf (language)) + " at " + juce::String (side));
            // Misfits are gathered over all the screens and checked once at the end, so one run
            // lists every text that is too long at this size.
            juce::StringArray overflows;
            // It paints whatever screen is current when it is called, so it goes on working after
            // the screen is replaced.
            const auto look = [&] (const juce::String& where)
            {
                for (const auto& o : overflowsIn (*screen))
                    overflows.add (where + ": " + o);
            };
            screen = std::make_unique<MainComponent> (InstallSession::begin (product));
            screen->setSize (side, side);
            look ("main screen");
            on (*screen).model().setUninstallMode (true);
            look ("main screen, shift held");
            // Back to installing before the hover helps are measured and the licence is opened.
            on (*screen).model().setUninstallMode (false);
            overflows.addArray (helpOverflows (*screen));
            screen->buttonClicked (&button ("EULA"));
            look ("licence");
            // A fresh screen, so that support is not opened on one already showing the licence.
            screen = std::make_unique<MainComponent> (InstallSession::begin (product));
            screen->setSize (side, side);
            screen->buttonClicked (&button ("SUPPORT"));
            look ("support");
            // A failure as its panel shows it, and a success of a pass that ran.
            ResultPanel result;
            // This panel stands alone, outside any screen, so it is given the full side as its
            // size and painted directly.
            result.setSize (side, side);
            result.showOutcome (false, "VST3: the disk is full");
            for (const auto& o : overflowsIn (result))
                overflows.add ("failure: " + o);
            screen = std::make_unique<MainComponent> (InstallSession::begin (product));
            screen->setSize (side, side);
            click ("INSTALL");
            look ("success");

            // The pseudo-language too: two fifths longer than English, it fits wherever English
            // leaves room for another language.
            EXPECT_TRUE (overflows.isEmpty()) << overflows.joinIntoString ("\n");
        }
    }
}
