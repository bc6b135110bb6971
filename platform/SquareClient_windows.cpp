#include "SquareClient.h"

#include "WindowSubclass_windows.h"

#include <limits>

namespace
{
constexpr UINT_PTR subclassId = 0x71737172;     // "qsqr"
constexpr UINT dpiChangedMessage = 0x02e0;      // WM_DPICHANGED, newer than MinGW's headers may know

SquareClient::SideRule sideRule = nullptr;

// While the scale changes the frame changes with it, and the present one is no guide to the
// new size; the window is sized again once the change is over.
bool inScaleChange = false;

SIZE frameOf (HWND window)
{
    RECT outer {}, client {};
    GetWindowRect (window, &outer);
    GetClientRect (window, &client);
    return { (outer.right - outer.left) - client.right, (outer.bottom - outer.top) - client.bottom };
}

RECT workAreaFor (const RECT& area)
{
    MONITORINFO info {};
    info.cbSize = sizeof (info);
    GetMonitorInfoW (MonitorFromRect (&area, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

/** The client side that the outer rectangle `outer` can hold as a square, its frame within the
    work area of the screen it is on.
*/
LONG squareSide (SIZE frame, const RECT& outer)
{
    const auto work = workAreaFor (outer);
    const auto clientOf = [frame] (const RECT& r)
    {
        return juce::Rectangle<int> ((int) ((r.right - r.left) - frame.cx), (int) ((r.bottom - r.top) - frame.cy));
    };
    const auto limit = sideRule (clientOf (work), std::numeric_limits<int>::max());
    return juce::jmax (1L, (LONG) sideRule (clientOf (outer), limit));
}

// A drag of the frame: the edges being dragged give way, as the framework's own constraining does.
void squareDrag (HWND window, WPARAM edge, RECT& r)
{
    const auto frame = frameOf (window);
    const auto side = squareSide (frame, r);
    const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
    const bool top  = edge == WMSZ_TOP  || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    if (left) r.left = r.right - frame.cx - side;  else r.right = r.left + frame.cx + side;
    if (top)  r.top = r.bottom - frame.cy - side;  else r.bottom = r.top + frame.cy + side;
}

// Any other sizing: only the pixel or two that rounding leaves is trimmed, never a real size
// such as a maximised window's.
void squarePosition (HWND window, WINDOWPOS& position)
{
    if ((position.flags & SWP_NOSIZE) != 0 || IsZoomed (window) || IsIconic (window) || inScaleChange)
        return;
    const auto frame = frameOf (window);
    const auto side = squareSide (frame, { position.x, position.y, position.x + position.cx, position.y + position.cy });
    const auto width = position.cx - frame.cx, height = position.cy - frame.cy;
    if (std::abs (width - height) > 3 || juce::jmax (width, height) - side > 3)
        return;
    position.cx = frame.cx + side;
    position.cy = frame.cy + side;
}

LRESULT CALLBACK keepSquare (HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message)
    {
        case WM_SIZING:
        {
            const auto result = DefSubclassProc (window, message, wParam, lParam);
            squareDrag (window, wParam, *reinterpret_cast<RECT*> (lParam));
            return result;
        }
        case WM_WINDOWPOSCHANGING:
        {
            const auto result = DefSubclassProc (window, message, wParam, lParam);
            squarePosition (window, *reinterpret_cast<WINDOWPOS*> (lParam));
            return result;
        }
        case dpiChangedMessage:
        {
            LRESULT result = 0;
            {
                const juce::ScopedValueSetter<bool> during (inScaleChange, true);
                result = DefSubclassProc (window, message, wParam, lParam);
            }
            // Sized again as it is, with the new frame, for the trim to apply.
            RECT outer {};
            GetWindowRect (window, &outer);
            SetWindowPos (window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return result;
        }
        default:
            return passToWindow (window, message, wParam, lParam, keepSquare, subclassId);
    }
}
} // namespace

void SquareClient::keep (juce::ComponentPeer& window, SideRule rule)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (rule != nullptr);
    sideRule = rule;
    SetWindowSubclass ((HWND) window.getNativeHandle(), keepSquare, subclassId, 0);
}

bool SquareClient::isMaximised (juce::ComponentPeer& window)
{
    return window.isFullScreen();
}
