#include "CommandLine.h"
#include "Console.h"
#include "DisplayLanguage.h"
#include "EventWake.h"
#include "InstallSession.h"
#include "InstallerInfo.h"
#include "KeyModifiers.h"
#include "Shutdown.h"
#include "MainComponent.h"
#include "ProductInfo.h"
#include "SquareClient.h"
#include "SquareContentConstrainer.h"
#include "WorkAreaFit.h"
#include "WindowSystem.h"
#include "Words.h"

#include <juce_gui_basics/juce_gui_basics.h>

class qv_installerApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override       { return InstallerInfo::name(); }
    const juce::String getApplicationVersion() override    { return InstallerInfo::version(); }
    bool moreThanOneInstanceAllowed() override             { return true; }

    void initialise (const juce::String&) override
    {
        // The language first: the screen's words and its font follow it.
        const auto request = CommandLine::parse (getCommandLineParameterArray());
        Words::speak (request.language.value_or (Languages::firstOf (displayLanguages())));
        mainWindow = std::make_unique<MainWindow> (getApplicationName(), request.uninstallWindow);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        Shutdown::tidyTemporaryFolder();
    }
    void anotherInstanceStarted (const juce::String&) override {}
    // A running pass is stopped first, so that nothing is left half-written; the window goes on
    // painting meanwhile.
    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->getScreen().stopPassThen ([] { quit(); });
        else
            quit();
    }

    class MainWindow : public juce::DocumentWindow,
                       private juce::AsyncUpdater,
                       private juce::ComponentPeer::ScaleFactorListener
                      #if JUCE_WINDOWS
                     , private juce::Timer
                      #endif
    {
    public:
        MainWindow (const juce::String& name, bool toUninstall)
            : DocumentWindow (name,
                              // Read before the main screen installs the program's look and
                              // feel, so the window keeps the framework's default background.
                              juce::Desktop::getInstance().getDefaultLookAndFeel()
                                  .findColour (juce::ResizableWindow::backgroundColourId),
                              DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (screen = new MainComponent (InstallSession::begin (ProductInfo::name())), true);
            if (toUninstall)
                screen->startUninstalling();
            setResizable (true, true);
            setConstrainer (&squareContent);
            // The title bar and the resizing above made the system window this one stays.
            if (auto* peer = getPeer())
            {
                KeyModifiers::followKeyMessages (*peer);
                SquareClient::keep (*peer, Square::largestSide);
                peer->addScaleFactorListener (this);
            }
            placeOnScreen (getWidth());
            setVisible (true);
            placeOnScreen (getWidth());         // some systems tell the frame only once it shows
           #if JUCE_WINDOWS
            startTimerHz (60);
           #endif
        }

        MainComponent& getScreen()  { return *screen; }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

        // Shift, and what is installed, may have changed while another window had the keys. The
        // keys go to the screen, so that the first Tab lands on its first button.
        void activeWindowStatusChanged() override
        {
            DocumentWindow::activeWindowStatusChanged();
            if (! isActiveWindow())
                return;
            screen->followShiftKey();
            screen->refreshInstalled();
            if (! screen->hasKeyboardFocus (true))
                screen->grabKeyboardFocus();
        }

        ~MainWindow() override
        {
            if (auto* peer = getPeer())
                peer->removeScaleFactorListener (this);
        }

        // The screen under the window, its work area or its scale may have changed; the window
        // is checked against them once the system has finished moving it.
        void moved() override               { DocumentWindow::moved();             triggerAsyncUpdate(); }
        void resized() override             { DocumentWindow::resized();           triggerAsyncUpdate(); }
        void parentSizeChanged() override   { DocumentWindow::parentSizeChanged(); triggerAsyncUpdate(); }

    private:
        /** Sizes the content to `side` or less, as fits the work area of the window's screen,
            and centres it there.
        */
        void placeOnScreen (int side)
        {
            if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
                setBounds (fitSquareContent (display->userArea, squareContent.frameSize(), side));
        }

        void handleAsyncUpdate() override
        {
            // A maximised window is the system's shape; the screen centres its square in it.
            auto* peer = getPeer();
            if (peer == nullptr || isMinimised() || SquareClient::isMaximised (*peer))
                return;
            if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
                if (const auto fitted = refitSquareContent (getScreenBounds(), squareContent.frameSize(), display->userArea))
                    setBounds (*fitted);
        }

        void nativeScaleFactorChanged (double) override  { triggerAsyncUpdate(); }

        SquareContentConstrainer squareContent { *this };
        MainComponent* screen = nullptr;      // owned as the content
        const EventWake eventWake { *this };  // so that one close request is always enough

       #if JUCE_WINDOWS
        // The framework hands repaints to Windows only when DXGI reports the display's vertical
        // blank. Where DXGI has no output for the display (remote sessions, some virtual
        // machines, Wine) the window would never be redrawn, so pending repaints also go out at
        // the display rate from here; where the blank does arrive this finds nothing to do.
        void timerCallback() override
        {
            if (auto* peer = getPeer())
                peer->performAnyPendingRepaintsNow();
        }
       #endif

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};

JUCE_CREATE_APPLICATION_DEFINE (qv_installerApplication)

namespace
{
// With arguments the program is a command-line tool, which never starts the framework's GUI
// side: it needs no display and shows no window.
int runCommandLine (const CommandLine::Request& request)
{
    Console::attachToCaller();
    // Progress only where someone watches: a terminal, not a file or a pipe.
    std::function<void (const juce::String&)> progress;
    if (Console::errorIsTerminal())
        progress = Console::showProgress;
    const auto exitCode = CommandLine::run (request, { [] (const juce::String& line) { Console::printLine (line); },
                                                       [] (const juce::String& line) { Console::printLine (line, true); },
                                                       progress });
    juce::DeletedAtShutdown::deleteAll();
    return exitCode;
}

bool canShowTheWindow()
{
    juce::String whyNot;
    if (WindowSystem::canOpenWindows (whyNot))
        return true;
    Console::printLine ("qv_installer: cannot open the installer's window: " + whyNot
                        + ". Run it on a desktop, or use the command line (qv_installer --help).", true);
    return false;
}

/** The command line when there are arguments; otherwise the window, which startWindow starts. */
template <typename StartWindow>
int start (const juce::StringArray& arguments, StartWindow startWindow)
{
    const auto request = CommandLine::parse (arguments);
    if (! request.opensWindow())
        return runCommandLine (request);
    if (! canShowTheWindow())
        return CommandLine::exitFailed;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return startWindow();
}
} // namespace

#if JUCE_WINDOWS
int __stdcall WinMain (struct HINSTANCE__*, struct HINSTANCE__*, char*, int)
{
    return start (Console::arguments (0, nullptr), [] { return juce::JUCEApplicationBase::main(); });
}
#else
int main (int argc, char* argv[])
{
    return start (Console::arguments (argc, argv), [&] { return juce::JUCEApplicationBase::main (argc, (const char**) argv); });
}
#endif
