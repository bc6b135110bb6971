// A timer started with the object looks at what the X library has already read and, when events
// wait there, sends a client message to the program's own window; its arrival makes the display
// connection readable again. The window is held by reference and must outlive the EventWake.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "EventWake.h"

class EventWake::Watch : private juce::Timer
{
public:
    explicit Watch (juce::Component& w) : window (w)  { startTimerHz (20); }
    ~Watch() override                                  { stopTimer(); }

private:
    void timerCallback() override
    {
        auto* peer = window.getPeer();
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
            return;

        auto* display = windowSystem->getDisplay();
        auto& x = *juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // QueuedAlready only counts events in the library's memory; it neither reads the
        // connection nor takes an event out.
        if (x.xEventsQueued (display, QueuedAlready) == 0)
            return;

        if (wakeAtom == None)
            wakeAtom = x.xInternAtom (display, "QV_INSTALLER_WAKE", False);
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (::Window) peer->getNativeHandle();
        event.xclient.message_type = wakeAtom;
        event.xclient.format = 32;
        // With no event mask the display gives the message to the window's own program: this one.
        x.xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
        // Sending only fills the library's output buffer; without the flush the message could stay
        // there and wake nothing.
        x.xFlush (display);
    }

    juce::Component& window;
    Atom wakeAtom = None;
};

EventWake::EventWake (juce::Component& window) : watch (std::make_unique<Watch> (window)) {}
EventWake::~EventWake() = default;
