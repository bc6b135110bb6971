#pragma once

#include "PanelKeys.h"

/** The licence agreement over the whole main screen, with a close mark that detaches it. */
class LicencePage : public juce::Component,
                   public juce::Button::Listener
{
public:
    explicit LicencePage (juce::String text);

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** Detaches the panel, then tells onClose whether a key closed it. */
    void closePanel (bool byKey);

    float unit = 9.0f;
    void setUnit (float u)  { unit = u; }
    std::unique_ptr<juce::TextEditor> licenceEditor;
    std::unique_ptr<juce::TextButton> closeButton;
    std::function<void (bool byKey)> onClose;
    std::unique_ptr<PanelKeys> keys;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LicencePage)
};
