#include "EventWake.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include "CloseRequest.h"

namespace
{
    struct ClosableWindow : juce::DocumentWindow
    {
        ClosableWindow() : DocumentWindow ("wake", juce::Colours::black, 0)  { setUsingNativeTitleBar (true); }
        void closeButtonPressed() override  { closeRequested = true; }
        bool closeRequested = false;
    };

    /** Asks the window to close as a window manager does, from a connection of its own, and
        returns once the display has sent the request on.
    */
    void requestClose (juce::ComponentPeer& peer)
    {
        auto* display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        sendCloseRequest (display, (::Window) peer.getNativeHandle());
        XCloseDisplay (display);
    }
}

// A request that reaches the program while it waits for the answer to a question of its own is
// taken off the connection by the X library and kept in its queue, where the framework's wait for
// the connection does not see it. The window must close all the same, without a second request.
TEST (EventWake, ACloseRequestThatArrivesDuringARoundTripIsHandled)
{
    ClosableWindow window;
    window.setBounds (40, 40, 200, 200);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const EventWake wake (window);

    // What showing the window brings (exposure, painting) is handled first.
    const auto settled = juce::Time::getMillisecondCounter() + 500;
    runMessagesUntil ([&] { return juce::Time::getMillisecondCounter() > settled; });

    requestClose (*peer);
    peer->isMinimised();        // a round trip, outside the framework's reading of the connection

    const auto giveUpAt = juce::Time::getMillisecondCounter() + 3000;
    runMessagesUntil ([&] { return window.closeRequested || juce::Time::getMillisecondCounter() > giveUpAt; });
    EXPECT_TRUE (window.closeRequested) << "the close request waited in the X library's queue";
}
#endif
