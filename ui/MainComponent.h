#pragma once

#include "CustomLookAndFeel.h"
#include "InstallFolders.h"
#include "PassRunner.h"
#include "LicencePage.h"
#include "ProgressPanel.h"
#include "ResultPanel.h"
#include "ScreenModel.h"
#include "SupportPage.h"

/** The main screen: the window's whole content, for a session the program began. Its buttons
    are transparent hit areas; paint() draws their look at their bounds from their mouse state
    and the model (what is installed, the selection, uninstall mode). A pass
    it starts runs on a PassRunner; the screen shows its progress and its result.

    Every position and size is a multiple of layoutUnit, one hundredth of the width.
*/
class MainComponent : public juce::Component,
                      public juce::Button::Listener,
                      private juce::KeyListener,
                      private ScreenModel::Listener
{
public:
    /** The screen of a session begun before it (InstallSession::begin): whatever a killed pass
        left is put right before the screen first shows the installed state.
    */
    explicit MainComponent (InstallSession);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

    /** The keyboard way through the screen: Tab and Shift+Tab walk the buttons in reading order,
        wrapping; Space or Return runs the focused one (Shift+Return on INSTALL uninstalls). While
        a panel is shown, no key reaches the screen.
    */
    bool keyPressed (const juce::KeyPress&) override;

    /** A click hides the focus ring and takes the focus from the buttons; the key state at a
        press or on entering the window decides uninstall mode.
    */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;

    /** Whether the licence or the support page, or a failed pass's result, is laid over the
        screen.
    */
    bool panelShown() const;

    /** Whether a failed pass's result is shown, waiting for the user to dismiss it. */
    bool failureShown() const  { return resultPanel != nullptr && ! resultPanel->succeeded(); }

    /** Uninstall mode follows the shift key as it is now, say when the window comes to the front. */
    void followShiftKey();

    /** Reads what is installed again, as when the window comes to the front: another installer
        may have changed it meanwhile. Not while a pass runs, whose end does it.
    */
    void refreshInstalled();

    /** Opens as the way out that the installed apps' entry offers: in uninstall mode for good,
        with every installed format selected, so that INSTALL (reading UNINSTALL) removes them
        and the result shows what went.
    */
    void startUninstalling();

    /** Runs the command of the clicked button (commandOf). */
    void buttonClicked (juce::Button*) override;

    /** Opens a link for the signed-in user; when nothing could, the help line says so. */
    void openLink (const juce::URL&);

    /** Shows the hovered button's help text, or none once the mouse has left it. */
    void buttonStateChanged (juce::Button*) override;

    /** A page (licence or support) has just been laid over the screen, or has just closed:
        the keyboard moves to it, and back to the button that opened it when a key closed it.
    */
    void pageOpened (juce::Component& page, PanelKeys&);
    void pageClosed (juce::Button& opener, bool byKey);

    /** Installs, or in uninstall mode uninstalls, every selected format on a thread of its own,
        then shows the outcome on a result panel: a success fades out by itself, a failure stays
        until dismissed. Meanwhile the screen shows the pass's progress and takes no commands,
        hover or key changes.
    */
    void installSelected();

    /** Whether a pass is running. */
    bool passRunning() const  { return model.passRunning(); }

    /** Asks a running pass to stop at its next entry and calls whenStopped once it has ended,
        on the message thread; calls it at once when no pass runs.
    */
    void stopPassThen (std::function<void()> whenStopped);

    /** One hundredth of the square's side: the unit of every position and size. */
    float unit() const  { return layoutUnit; }

    /** Whether the keyboard has been used since the last click: the focused button is ringed. */
    bool focusRingShown() const  { return showFocusRing; }

    /** The modifier keys as the screen last saw them (juce::ModifierKeys' flags, the low four). */
    int modifierBits() const  { return lastModifierBits; }

private:
    // The record, in the order its members are built and, reversed, released. The look and feel
    // comes before every member that owns a component, so it outlives every child drawn with it.
    int lastModifierBits = 0;
    CustomLookAndFeel customLookAndFeel;
    float layoutUnit = 9.0f;
    juce::String productVersion;

    // The screen's parts, its own: tests reach them through a driver, as a user reaches them,
    // by clicking and reading.
    friend class ScreenDriver;
    std::array<std::unique_ptr<juce::TextButton>, 4> extraButtons;
    // One button and icon a shipped format, by cell of the format grid: cell i shows
    // shippedSlots[i], in reading order.
    std::array<std::unique_ptr<juce::TextButton>, numShippedFormats> formatButtons;
    std::unique_ptr<juce::TextButton> installButton, selectAllButton;
    std::unique_ptr<LicencePage> eulaPanel;
    std::unique_ptr<SupportPage> supportPanel;
    std::unique_ptr<juce::Label> helpLabel;
    std::array<std::unique_ptr<juce::Drawable>, numShippedFormats> formatIcons;
    std::array<std::unique_ptr<juce::Drawable>, 5> buttonIcons;
    std::unique_ptr<ResultPanel> resultPanel;
    /** What is installed, the selection, uninstall mode and the pass, which the buttons, keys,
        a pass's end and the window's coming to the front change; before the progress panel,
        which shows the pass's progress.
    */
    ScreenModel model;
    std::unique_ptr<ProgressPanel> progressPanel;
    juce::URL productPageUrl, manualUrl;

public:
    /** The product, the folders and the settings file's note that every pass of this screen's uses. */
    const InstallSession session;

    static constexpr size_t numButtons = ScreenModel::numButtons;

    /** The buttons in reading order, the order Tab walks them in. */
    std::array<juce::Button*, numButtons> keyboardOrder() const;

    /** The help text for the mouse over a button: a format button's says whether it would
        install or update, from the disk as it is now; empty for a button without help.
    */
    juce::String helpTextFor (const juce::Button&) const;

private:
    /** What a button of the screen does, and for a format button, which slot it is for. */
    enum class Command { none, licence, manual, website, support, toggleFormat, install, selectAll };
    struct ButtonCommand
    {
        Command command;
        int slot;
    };
    ButtonCommand commandOf (const juce::Button&) const;

    size_t orderOf (const juce::Button&) const;     // its place in keyboardOrder()
    // paint()'s parts, each drawn with the origin at the square's corner.
    void paintHeader (juce::Graphics&, juce::Rectangle<int> square) const;
    void paintButtons (juce::Graphics&, juce::Rectangle<int> square) const;
    void paintFormatRows (juce::Graphics&, juce::Rectangle<int> square) const;

    bool looksOver (const juce::Button&) const;
    bool looksDown (const juce::Button&) const;

    // What the model tells: the screen, what it reads out and its panels follow it.
    void screenModelChanged() override;
    void passEnded (const InstallPass::Outcome&) override;

    /** Set while a key runs a button, which is then not drawn pressed. */
    bool clickByKey = false;
    bool showFocusRing = false;

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    juce::Button* focusedButton() const;
    void updateAccessibleState();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
