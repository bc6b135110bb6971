#include "SquareClient.h"

// The window manager sizes the window in the units the framework constrains, so the
// constrainer's square is the client's.
void SquareClient::keep (juce::ComponentPeer&) {}
