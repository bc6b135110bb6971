#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    // Components, fonts and images need the framework's GUI layer, but no window is opened.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
