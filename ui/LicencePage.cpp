/*
 * Shows a text to read in a panel that a click or a key closes. The constructor makes both
 * controls; resized() places them in multiples of unit and paint() draws the close mark and focus
 * ring at those bounds, so unit must be set before either runs. Both ways out meet in
 * closePanel().
 */
#include "LicencePage.h"

#include "CloseMark.h"
#include "DrawnWords.h"
#include "FocusRing.h"
#include "Layout.h"
#include "Palette.h"
#include "Words.h"

LicencePage::LicencePage (juce::String text)
{
    licenceEditor = std::make_unique<juce::TextEditor>();
    addAndMakeVisible (*licenceEditor);
    licenceEditor->setMultiLine (true);
    licenceEditor->setText (text, true);
    licenceEditor->applyColourToAllText (colour_text_dim, true);
    licenceEditor->setColour (juce::TextEditor::outlineColourId, colour_background);
    licenceEditor->setColour (juce::TextEditor::focusedOutlineColourId, colour_background);

    closeButton = makeHitArea (*this, *this, "X");

    // For assistive technology: what each control is, and that the licence is only to be read.
    setTitle (Words::tr ("License agreement"));
    licenceEditor->setTitle (Words::tr ("License agreement text"));
    licenceEditor->setReadOnly (true);
    closeButton->setTitle (Words::tr ("Close"));
    closeButton->setDescription (Words::tr ("Closes the license agreement"));
    // Holds plain pointers to both controls, so it is built after them and, as the later member,
    // destroyed before them.
    keys = std::make_unique<PanelKeys> (*this, std::vector<juce::Component*> { licenceEditor.get(), closeButton.get() },
                                        *closeButton, [this] (bool byKey) { closePanel (byKey); });
}

void LicencePage::paint (juce::Graphics& g)
{
    const float u = unit;
    g.fillAll (colour_background);
    g.setOrigin (layoutSquare (*this).getPosition());
    g.setColour (colour_text);
    g.setFont (4.0f * u);
    DrawnWords::onLine (g, Words::tr ("LICENSE AGREEMENT"), 4.0f * u, 6.0f * u, (float) (closeButton->getX() - layoutSquare (*this).getX()));
    drawCloseMark (g, *closeButton, u);
    if (const auto* ringed = keys->ringedControl())
        drawFocusRing (g, (ringed->getBounds() - layoutSquare (*this).getPosition()).toFloat(), u);
}

void LicencePage::resized()
{
    const float u = unit;
    const auto origin = layoutSquare (*this).getPosition();
    // Both controls end 96 units across: 4 + 92 here, 88 + 8 for the close button.
    setBoundsRounded (*licenceEditor, origin, 4.0f * u, 12.0f * u, 92.0f * u, 80.0f * u);
    setBoundsRounded (*closeButton, origin, 88.0f * u, 1.5f * u, 8.0f * u, 8.0f * u);
}

void LicencePage::buttonClicked (juce::Button*)
{
    closePanel (false);
}

void LicencePage::closePanel (bool byKey)
{
    // Detaching comes first, so that when onClose runs MainComponent::panelShown() no longer
    // counts the page. The page is not deleted here; its owner still holds it.
    detachFromParent (*this);
    if (onClose != nullptr)
        onClose (byKey);
}
