#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "DisplayAtoms.h"

#include <iostream>

namespace
{
/** Says every failure again after the summary: a run's log is often read from its
    end alone, where the plain summary names the failing tests but not what failed in them.
*/
class FailuresAtTheEnd : public testing::EmptyTestEventListener
{
public:
    // Named as each test starts: asking gtest for the current test while it reports a result
    // waits on a lock it holds.
    void OnTestStart (const testing::TestInfo& test) override  { current = std::string (test.test_suite_name()) + "." + test.name(); }
    void OnTestEnd (const testing::TestInfo&) override          { current = "(outside a test)"; }

    void OnTestPartResult (const testing::TestPartResult& result) override
    {
        if (! result.failed())
            return;
        told += current + " at " + (result.file_name() != nullptr ? result.file_name() : "?") + ":" + std::to_string (result.line_number())
              + "\n" + shortened (result.message()) + "\n\n";
    }

    void OnTestProgramEnd (const testing::UnitTest&) override
    {
        if (! told.empty())
            std::cout << "\nThe failures again:\n\n" << told << std::flush;
    }

private:
    // A tree or a log compared whole can run to pages; its start says what went wrong.
    static std::string shortened (const std::string& message)
    {
        constexpr size_t most = 1500;
        return message.size() <= most ? message : message.substr (0, most) + "... (" + std::to_string (message.size() - most) + " more characters)";
    }

    std::string current { "(outside a test)" }, told;
};
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append (new FailuresAtTheEnd);
    makeWindowManagerAtoms();
    // Components, fonts and images need the framework's GUI layer; a few tests open a window.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
