#include "InstallerInfo.h"
#include "MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class qv_installerApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override       { return InstallerInfo::name; }
    const juce::String getApplicationVersion() override    { return InstallerInfo::version; }
    bool moreThanOneInstanceAllowed() override             { return true; }

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<MainWindow> (getApplicationName());
    }

    void shutdown() override                               { mainWindow = nullptr; }
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override                    { quit(); }

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name)
            : DocumentWindow (name,
                              // Read before the main screen installs the program's look and
                              // feel, so the window keeps the framework's default background.
                              juce::Desktop::getInstance().getDefaultLookAndFeel()
                                  .findColour (juce::ResizableWindow::backgroundColourId),
                              DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (new MainComponent(), true);
            setResizable (true, true);
            getConstrainer()->setFixedAspectRatio (1.0);
            centreWithSize (getWidth(), getHeight());
            setVisible (true);
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION (qv_installerApplication)
