#include "MainComponent.h"

#include "BinaryData.h"
#include "InstallPass.h"
#include "InstalledState.h"
#include "InstallerInfo.h"
#include "KeyModifiers.h"
#include "Layout.h"
#include "Licence.h"
#include "LinkOpener.h"
#include "MakerInfo.h"
#include "Palette.h"
#include "ProductInfo.h"
#include "ScreenWords.h"
#include "SurfaceIcon.h"
#include "Words.h"

using Words::tr;

namespace
{
/** What SELECT ALL does, for screen readers: "Selects all three formats". */
juce::String selectAllDescription()
{
    switch (numShippedFormats)
    {
        case 1:  return tr ("Selects {1}", { formatNames[shippedSlots[0]] });
        case 2:  return tr ("Selects both formats");
        case 3:  return tr ("Selects all three formats");
        default: return tr ("Selects all four formats");
    }
}

/** What screen readers call a button, by its name. */
juce::String titleOf (const juce::String& name)
{
    if (const auto extra = extraNames.indexOf (name); extra >= 0)
        return ScreenWords::extra (extra);
    if (name == "INSTALL")
        return ScreenWords::installButton (false);
    if (name == "SELECT_ALL")
        return ScreenWords::selectAll();
    return name;        // a format's name
}
} // namespace

MainComponent::MainComponent (InstallSession begun) : session (std::move (begun))
{
    // What the screen shows first is what is there once a killed pass's leftovers are put right.
    InstallPass::tidyUpNow (session);

    // Typefaces chosen under another look before this one are forgotten.
    juce::LookAndFeel::setDefaultLookAndFeel (&customLookAndFeel);
    juce::Typeface::clearTypefaceCache();

    for (size_t cell = 0; cell < shippedSlots.size(); ++cell)
    {
        const auto icon = formatIcon (shippedSlots[cell]);
        formatIcons[cell] = makeSurfaceIcon (icon.data, icon.size);
    }
    buttonIcons[0] = makeSurfaceIcon (BinaryData::icon_eula_svg, BinaryData::icon_eula_svgSize);
    buttonIcons[1] = makeSurfaceIcon (BinaryData::icon_manual_svg, BinaryData::icon_manual_svgSize);
    buttonIcons[2] = makeSurfaceIcon (BinaryData::icon_web_svg, BinaryData::icon_web_svgSize);
    buttonIcons[3] = makeSurfaceIcon (BinaryData::icon_help_svg, BinaryData::icon_help_svgSize);
    buttonIcons[4] = makeSurfaceIcon (BinaryData::icon_install_svg, BinaryData::icon_install_svgSize);

    productVersion = ProductInfo::version();
    productPageUrl = juce::URL (ProductInfo::pageUrl());
    manualUrl = juce::URL (ProductInfo::manualUrl());

    for (int i = 0; i < (int) extraButtons.size(); ++i)
        extraButtons[(size_t) i] = makeHitArea (*this, *this, extraNames[i]);

    model.setInstalled (session.snapshot());
    for (size_t cell = 0; cell < shippedSlots.size(); ++cell)
    {
        const auto slot = shippedSlots[cell];
        model.select (slot, model.installed()[(size_t) slot].installed);
        formatButtons[cell] = makeHitArea (*this, *this, formatNames[slot]);
    }

    installButton = makeHitArea (*this, *this, "INSTALL");
    selectAllButton = makeHitArea (*this, *this, "SELECT_ALL");

    helpLabel = std::make_unique<juce::Label>();
    addAndMakeVisible (*helpLabel);
    helpLabel->setJustificationType (juce::Justification::centred);
    helpLabel->setColour (juce::Label::textColourId, colour_text_dim.withAlpha (0.5f));
    helpLabel->setText (InstallerInfo::version(), juce::dontSendNotification);

    // The keyboard and assistive technology reach every command; nothing here changes what a
    // mouse user sees. The header is drawn, so the screen itself carries its words.
    setWantsKeyboardFocus (true);
    setTitle (session.productName.toUpperCase() + " DEMO");
    setDescription (ScreenWords::versionLine (productVersion) + ". " + MakerInfo::installer() + " v" + InstallerInfo::version());
    for (auto* button : keyboardOrder())
    {
        button->setTitle (titleOf (button->getName()));
        button->setMouseClickGrabsKeyboardFocus (false);
        button->addKeyListener (this);
    }
    for (auto& button : formatButtons)
        button->setToggleable (true);
    addMouseListener (this, true);
    updateAccessibleState();
    model.addListener (this);

    setSize (600, 600);
}

MainComponent::~MainComponent()
{
    model.removeListener (this);
    // The look is not handed back: the framework forgets a default look that is gone, and
    // telling every window of a new one while the window closes holds the process's exit up
    // under Wine's managed windows for ten seconds.
    juce::Typeface::clearTypefaceCache();
}

void MainComponent::resized()
{
    const auto square = layoutSquare (*this);
    const auto o = square.getPosition();
    const float u = (float) square.getWidth() * 0.01f;
    layoutUnit = u;

    float extraX = 4.0f * u;
    for (auto& button : extraButtons)
    {
        setBoundsRounded (*button, o, extraX, 73.5f * u, 10.0f * u, 10.0f * u);
        extraX += 11.5f * u;
    }
    setBoundsRounded (*installButton, o, 86.0f * u, 73.5f * u, 10.0f * u, 10.0f * u);
    setBoundsRounded (*selectAllButton, o, 80.0f * u, 22.5f * u, 16.0f * u, 4.0f * u);
    // The format grid: two cells a row, filled in reading order; a cell with no format shows
    // the background.
    static_assert (numShippedFormats <= 4, "the format grid has four cells");
    for (size_t cell = 0; cell < formatButtons.size(); ++cell)
        setBoundsRounded (*formatButtons[cell], o, (cell % 2 == 0 ? 4.0f : 51.0f) * u, (30.0f + 12.0f * (float) (cell / 2)) * u,
                          45.0f * u, 10.0f * u);

    helpLabel->setFont (juce::Font (customLookAndFeel.regularTypeface).withHeight (3.0f * u));
    setBoundsRounded (*helpLabel, o, 4.0f * u, 90.0f * u, 92.0f * u, 3.0f * u);

    // Shown or closed, the licence and support panels follow the screen, and so does a failure
    // waiting to be read; a fading success keeps the place it had.
    if (eulaPanel != nullptr)
        layOver (*this, *eulaPanel, u);
    if (supportPanel != nullptr)
        layOver (*this, *supportPanel, u);
    if (failureShown())
        layOver (*this, *resultPanel, u);
    if (progressPanel != nullptr)
        layOver (*this, *progressPanel, u);
}

std::array<juce::Button*, MainComponent::numButtons> MainComponent::keyboardOrder() const
{
    std::array<juce::Button*, numButtons> order {};
    auto next = order.begin();
    *next++ = selectAllButton.get();
    for (const auto& button : formatButtons)
        *next++ = button.get();
    for (const auto& button : extraButtons)
        *next++ = button.get();
    *next++ = installButton.get();
    jassert (next == order.end());
    return order;
}

juce::Button* MainComponent::focusedButton() const
{
    for (auto* button : keyboardOrder())
        if (button->hasKeyboardFocus (false))
            return button;
    return nullptr;
}

bool MainComponent::panelShown() const
{
    return (eulaPanel != nullptr && eulaPanel->getParentComponent() == this)
        || (supportPanel != nullptr && supportPanel->getParentComponent() == this)
        || failureShown();
}

bool MainComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return keyPressed (key);
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    // A stray key must never start a pass behind a panel, nor a second one.
    if (panelShown() || passRunning())
        return true;

    const auto order = keyboardOrder();
    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        const int count = (int) order.size();
        const auto at = (int) (std::find (order.begin(), order.end(), focusedButton()) - order.begin());
        const bool back = KeyModifiers::heldWith (key).isShiftDown();
        const int next = at == count ? (back ? count - 1 : 0) : (at + (back ? count - 1 : 1)) % count;
        showFocusRing = true;
        order[(size_t) next]->grabKeyboardFocus();
        helpLabel->setText (helpTextFor (*order[(size_t) next]), juce::dontSendNotification);     // as the mouse's hover shows it
        repaint();
        return true;
    }

    auto* button = focusedButton();
    if (button == nullptr || ! (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey)))
        return false;
    showFocusRing = true;
    if (button == installButton.get())
        model.setUninstallMode (KeyModifiers::heldWith (key).isShiftDown());
    clickByKey = true;
    buttonClicked (button);
    clickByKey = false;
    // Shift sent with the key counts for that key only: a chord let go before it was handled
    // sends no change of Shift afterwards, and the caption must not go on reading UNINSTALL.
    followShiftKey();
    return true;
}

void MainComponent::mouseDown (const juce::MouseEvent& e)
{
    if (panelShown())
        return;

    model.setUninstallMode (e.mods.isShiftDown());
    showFocusRing = false;
    if (focusedButton() != nullptr)
        grabKeyboardFocus();       // no button keeps an invisible focus for Return to find
    repaint();
}

void MainComponent::mouseEnter (const juce::MouseEvent&)
{
    followShiftKey();
}

void MainComponent::followShiftKey()
{
    if (passRunning())
        return;
    const bool shift = juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
    lastModifierBits = shift ? (lastModifierBits | 1) : (lastModifierBits & ~1);
    model.setUninstallMode (shift);
}

void MainComponent::updateAccessibleState()
{
    for (auto& button : extraButtons)
        button->setDescription (helpTextFor (*button));
    installButton->setDescription (helpTextFor (*installButton));
    selectAllButton->setDescription (selectAllDescription());    // it has no hover help
    for (size_t cell = 0; cell < shippedSlots.size(); ++cell)
    {
        const auto slot = shippedSlots[cell];
        auto& button = *formatButtons[cell];
        const auto& copy = model.installed()[(size_t) slot];
        button.setToggleState (model.isSelected (slot), juce::dontSendNotification);
        button.setDescription (ScreenWords::status (copy.installed, copy.version) + ". " + helpTextFor (button));
    }
    installButton->setTitle (ScreenWords::installButton (model.uninstallMode()));
}

void MainComponent::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    if (passRunning())
        return;         // the end of the pass catches up with the keys
    const int newBits = modifiers.getRawFlags() & 0xf;
    const int changed = newBits ^ lastModifierBits;

    for (int bit = 0; bit < 4; ++bit)
    {
        if ((changed & (1 << bit)) == 0)
            continue;
        if (bit == 0)
            model.setUninstallMode ((newBits & 1) != 0);
        repaint();
    }
    lastModifierBits = newBits;
}

void MainComponent::buttonClicked (juce::Button* button)
{
    if (passRunning())
        return;
    const auto [command, slot] = commandOf (*button);

    switch (command)
    {
    case Command::licence:
        eulaPanel = std::make_unique<LicencePage> (Licence::text (Words::spoken()));
        addAndMakeVisible (*eulaPanel);
        layOver (*this, *eulaPanel, layoutUnit);
        eulaPanel->onClose = [this, button] (bool byKey) { pageClosed (*button, byKey); };
        pageOpened (*eulaPanel, *eulaPanel->keys);
        break;
    case Command::website:
        openLink (productPageUrl);
        break;
    case Command::manual:
        openLink (manualUrl);
        break;
    case Command::support:
        supportPanel = std::make_unique<SupportPage>();
        addAndMakeVisible (*supportPanel);
        supportPanel->settingsFolderPath = session.settingsFolder.getFullPathName();
        layOver (*this, *supportPanel, layoutUnit);
        supportPanel->onClose = [this, button] (bool byKey) { pageClosed (*button, byKey); };
        supportPanel->openLink = [this] (const juce::URL& link) { openLink (link); };
        pageOpened (*supportPanel, *supportPanel->keys);
        break;
    case Command::toggleFormat:
        model.toggle (slot);
        break;
    case Command::install:
        installSelected();
        break;
    case Command::selectAll:
        model.selectAll();
        break;
    case Command::none:
        break;
    }
}

MainComponent::ButtonCommand MainComponent::commandOf (const juce::Button& button) const
{
    constexpr Command extras[] = { Command::licence, Command::manual, Command::website, Command::support };     // as extraNames
    static_assert (std::size (extras) == std::tuple_size_v<decltype (extraButtons)>);
    for (size_t i = 0; i < extraButtons.size(); ++i)
        if (&button == extraButtons[i].get())
            return { extras[i], -1 };
    for (size_t cell = 0; cell < formatButtons.size(); ++cell)
        if (&button == formatButtons[cell].get())
            return { Command::toggleFormat, shippedSlots[cell] };
    if (&button == installButton.get())
        return { Command::install, -1 };
    if (&button == selectAllButton.get())
        return { Command::selectAll, -1 };
    return { Command::none, -1 };
}

void MainComponent::openLink (const juce::URL& link)
{
    // Run as administrator with no desktop shell or user to open it for, nothing may start a
    // browser: the help line says so, with the link to open by hand.
    if (LinkOpener::open (link) == LinkOpener::Way::notOpened)
        helpLabel->setText (tr ("The link could not be opened: {1}", { link.toString (true) }), juce::dontSendNotification);
}

juce::String MainComponent::helpTextFor (const juce::Button& button) const
{
    const auto [command, slot] = commandOf (button);
    switch (command)
    {
    case Command::licence:   return tr ("Click to read End-User License Agreement");
    case Command::manual:    return tr ("Click to open product manual in your web browser");
    case Command::website:   return tr ("Click to open product page on the {1} website", { MakerInfo::name() });
    case Command::support:   return tr ("Email and Discord support");
    case Command::install:   return tr ("Click to install selected. Shift-click to uninstall selected");
    case Command::toggleFormat:
        return model.installed()[(size_t) slot].installed ? tr ("Select to update {1} to {2}", { formatNames[slot], productVersion })
                                                          : tr ("Select to install {1}", { formatNames[slot] });
    case Command::selectAll:
    case Command::none:      break;
    }
    return {};
}

void MainComponent::buttonStateChanged (juce::Button* button)
{
    if (passRunning())
        return;
    helpLabel->setText (button->isMouseOver (false) ? helpTextFor (*button) : juce::String(), juce::dontSendNotification);
}

void MainComponent::pageOpened (juce::Component& page, PanelKeys& keys)
{
    // Opened by a key, the page is ready for the next key: its first control has the focus.
    if (showFocusRing)
        keys.focusFirstControl();
    else
        page.grabKeyboardFocus();
}

void MainComponent::pageClosed (juce::Button& opener, bool byKey)
{
    // Closed by a key, the keyboard goes on where it was: at the button that opened the page.
    // Closed by the mouse, nothing is focused, so the opener's help no longer belongs there.
    showFocusRing = byKey;
    if (byKey)
        opener.grabKeyboardFocus();
    if (byKey || helpLabel->getText() == helpTextFor (opener))
        helpLabel->setText (byKey ? helpTextFor (opener) : juce::String(), juce::dontSendNotification);
    repaint();
}

void MainComponent::installSelected()
{
    // A person who clicks INSTALL asked for this installer's copy, whatever is installed.
    // The log names the language the window spoke, for whoever reads it what the user read.
    const InstallPass::Request request { model.action(), model.selection(),
                                         juce::String ("window, in ") + Languages::codeOf (Words::spoken()), nullptr, true };

    // As the screen was last drawn: a clicked INSTALL was drawn pressed.
    ScreenModel::Look look;
    const auto order = keyboardOrder();
    for (size_t i = 0; i < order.size(); ++i)
    {
        look.over[i] = order[i]->isOver();
        look.down[i] = order[i]->isDown() || (order[i] == installButton.get() && ! clickByKey);
    }
    model.startPass (session, request, std::move (look));
    progressPanel = std::make_unique<ProgressPanel> (model.progress(), request.action);
    addAndMakeVisible (*progressPanel);
    layOver (*this, *progressPanel, layoutUnit);
}

void MainComponent::screenModelChanged()
{
    updateAccessibleState();
    repaint();
}

void MainComponent::passEnded (const InstallPass::Outcome& outcome)
{
    progressPanel.reset();

    resultPanel = std::make_unique<ResultPanel>();
    addAndMakeVisible (*resultPanel);
    layOver (*this, *resultPanel, layoutUnit);
    resultPanel->show (outcome);
    if (resultPanel->succeeded())
    {
        juce::Desktop::getInstance().getAnimator().animateComponent (resultPanel.get(), getBounds(), 0.0f, 3000, true, 0.0, 0.0);
    }
    else
    {
        // A failure stays until the user has read it.
        resultPanel->onDismiss = [this] (bool byKey)
        {
            resultPanel.reset();
            pageClosed (*installButton, byKey);
        };
        resultPanel->grabKeyboardFocus();
    }

    // The screen catches up with what the mouse and the keys did while it was not listening.
    followShiftKey();
    juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
}

void MainComponent::stopPassThen (std::function<void()> whenStopped)
{
    if (! model.stopPassThen (whenStopped))
        whenStopped();
}

size_t MainComponent::orderOf (const juce::Button& b) const
{
    const auto order = keyboardOrder();
    return (size_t) (std::find (order.begin(), order.end(), &b) - order.begin());
}

bool MainComponent::looksOver (const juce::Button& b) const
{
    const auto* frozen = model.frozenLook();
    return frozen != nullptr ? frozen->over[orderOf (b)] : b.isOver();
}

bool MainComponent::looksDown (const juce::Button& b) const
{
    const auto* frozen = model.frozenLook();
    return frozen != nullptr ? frozen->down[orderOf (b)] : b.isDown();
}

void MainComponent::startUninstalling()
{
    model.keepUninstallMode();
    ScreenModel::Selection installed {};
    for (const auto slot : shippedSlots)
        installed[(size_t) slot] = model.installed()[(size_t) slot].installed;
    model.setSelection (installed);
}

void MainComponent::refreshInstalled()
{
    if (passRunning())
        return;         // its end reads what it left
    model.setInstalled (session.snapshot());
}
