#include "MainComponent.h"

#include "Palette.h"
#include "ProductInfo.h"

MainComponent::MainComponent()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&customLookAndFeel);
    setSize (600, 600);
}

void MainComponent::paint (juce::Graphics& g)
{
    const float u = (float) getWidth() / 100.0f;
    g.fillAll (colour_background);
    g.setColour (colour_blue);
    g.fillRect (0.0f, 0.0f, (float) getWidth(), u);
    g.setColour (colour_text);
    g.setFont (5.0f * u);
    g.drawText (ProductInfo::name, juce::Rectangle<float> (6.0f * u, 6.0f * u, 88.0f * u, 8.0f * u),
                juce::Justification::centredLeft);
}
