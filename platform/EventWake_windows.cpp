/*
 * The empty Watch only completes the type that unique_ptr's destructor needs; the pointer stays
 * null.
 */
#include "EventWake.h"

class EventWake::Watch {};

EventWake::EventWake (juce::Component&) {}
EventWake::~EventWake() = default;
