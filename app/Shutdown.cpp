#include "Shutdown.h"

#include "FileTrust.h"
#include "SystemFolders.h"

void Shutdown::tidyTemporaryFolder()
{
    FileTrust::removeOwnFile (SystemFolders::temporary().getChildFile ("script.sh"));
}
