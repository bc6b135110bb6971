#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** For as long as it lives, sees that what the window system has already sent the program is
    handled, for the window given.

    On X11 the framework waits for its connection to the display to become readable. But any
    request that waits for an answer (the framework asks whether the window is minimised every
    second or two to track the active window) makes the X library read all that has arrived,
    and events that came before the answer stay in the library's own queue, which that wait
    does not see. A close request could sit there until some other event came: a user's one
    click on the close button would do nothing. Here the queue is looked at twenty times a
    second, and when something waits in it the program sends itself an empty message through
    the display, which wakes the framework's reading. On Windows every message goes through
    the thread's own queue, and nothing needs doing.
*/
class EventWake
{
public:
    explicit EventWake (juce::Component& window);
    ~EventWake();

private:
    class Watch;
    std::unique_ptr<Watch> watch;

    JUCE_DECLARE_NON_COPYABLE (EventWake)
};
