#pragma once

#include "CustomLookAndFeel.h"
#include "InstallFolders.h"

/** The main screen: the window's whole content and the hub of the program. Its buttons are
    transparent hit areas; paint() draws their look at their bounds from their mouse state, the
    selection, the shift key and the installed state read from the disk.

    Every position and size is a multiple of layoutUnit, one hundredth of the width.
*/
class MainComponent : public juce::Component,
                      public juce::Button::Listener
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

    // The record, in the order its members are built and, reversed, released. The look and feel
    // comes before every member that owns a component, so it outlives every child drawn with it.
    int lastModifierBits = 0;
    CustomLookAndFeel customLookAndFeel;
    float layoutUnit = 9.0f;
    juce::String productName, productVersion, platformSuffix;
    std::array<std::unique_ptr<juce::TextButton>, 4> extraButtons;
    std::array<std::unique_ptr<juce::TextButton>, numFormatSlots> formatButtons;
    std::unique_ptr<juce::TextButton> installButton, selectAllButton;
    std::unique_ptr<juce::Label> helpLabel;
    std::array<std::unique_ptr<juce::Drawable>, numFormatSlots> formatIcons;
    std::array<std::unique_ptr<juce::Drawable>, 5> buttonIcons;
    juce::URL productPageUrl, manualUrl;
    juce::File settingsFolder;
    bool uninstallMode = false;
    std::array<bool, numFormatSlots> formatSelected {};
    InstallFolders installFolders;

private:
    std::unique_ptr<juce::TextButton> makeButton (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
