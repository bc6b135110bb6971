#pragma once

/** What the application puts right as it ends, after its window has gone. */
namespace Shutdown
{
    /** Removes a stray script some earlier tool may have left in the temporary folder, when it
        is the user's own file there: a folder of that name, a link, or a file in a folder that
        is not the user's own is not ours to touch.
    */
    void tidyTemporaryFolder();
}
