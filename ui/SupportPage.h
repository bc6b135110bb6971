#pragma once

#include "PanelKeys.h"

/** The support channels (Discord and e-mail tiles) and the about text over the whole main
    screen, with a close mark that detaches it.
*/
class SupportPage : public juce::Component,
                      public juce::Button::Listener
{
public:
    SupportPage();

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** Detaches the panel, then tells onClose whether a key closed it. */
    void closePanel (bool byKey);

    float unit = 9.0f;
    void setUnit (float u)  { unit = u; }
    juce::String settingsFolderPath;
    std::unique_ptr<juce::TextButton> closeButton, mailButton, discordButton;
    std::unique_ptr<juce::Drawable> discordIcon, mailIcon;
    std::function<void (bool byKey)> onClose;
    /** Opens a tile's link; the screen that lays the panel says when it could not. */
    std::function<void (const juce::URL&)> openLink;
    std::unique_ptr<PanelKeys> keys;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SupportPage)
};
