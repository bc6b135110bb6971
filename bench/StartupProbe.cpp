// qv_startup_probe main|minimal
//
// Starts the framework and opens a window with the installer's main screen, or with an empty
// component, the way the installer opens its own; prints "painted" at the first paint of the
// content and quits. qv_bench times it from process start to that line.
#include "InstallSession.h"
#include "MainComponent.h"
#include "ProductInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

namespace
{
void firstPaintDone()
{
    static bool reported = false;
    if (std::exchange (reported, true))
        return;
    if (::write (STDOUT_FILENO, "painted\n", 8) != 8)
        std::_Exit (1);
    juce::MessageManager::callAsync ([] { juce::JUCEApplicationBase::quit(); });
}

struct MainScreen : MainComponent
{
    MainScreen() : MainComponent (InstallSession::begin (ProductInfo::name())) {}

    void paint (juce::Graphics& g) override
    {
        MainComponent::paint (g);
        firstPaintDone();
    }
};

struct EmptyScreen : juce::Component
{
    EmptyScreen()  { setSize (600, 600); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        firstPaintDone();
    }
};

class Probe : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override     { return "qv_installer"; }
    const juce::String getApplicationVersion() override  { return "0"; }
    bool moreThanOneInstanceAllowed() override           { return true; }

    void initialise (const juce::String& commandLine) override
    {
        window = std::make_unique<juce::DocumentWindow> ("qv_installer", juce::Colours::black, juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        if (commandLine.trim() == "minimal")
            window->setContentOwned (new EmptyScreen(), true);
        else
            window->setContentOwned (new MainScreen(), true);
        window->setResizable (true, true);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
    }

    void shutdown() override  { window = nullptr; }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION (Probe)
