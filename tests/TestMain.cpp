#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "DisplayAtoms.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    makeWindowManagerAtoms();
    // Components, fonts and images need the framework's GUI layer; a few tests open a window.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
