#include "LinkOpener.h"

#include "Identity.h"

#include <windows.h>
#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

namespace
{
/** One COM interface pointer, released when it goes. */
template <typename Interface>
struct Com
{
    ~Com()  { if (pointer != nullptr) pointer->Release(); }
    Interface* operator->() const  { return pointer; }
    void** out()  { return reinterpret_cast<void**> (&pointer); }
    Interface* pointer = nullptr;
};

/** Hands the link to the desktop's shell, the explorer that runs as the signed-in user, through
    its view's automation object: the shell starts the handler at the user's own level.
*/
bool openThroughDesktopShell (const juce::String& link)
{
    const auto initialised = CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED);
    bool opened = false;
    {
        Com<IShellWindows> windows;
        Com<IDispatch> desktop, background, application;
        Com<IServiceProvider> services;
        Com<IShellBrowser> browser;
        Com<IShellView> view;
        Com<IShellFolderViewDual> folderView;
        Com<IShellDispatch2> shell;

        VARIANT where, empty, show;
        VariantInit (&where);
        VariantInit (&empty);
        VariantInit (&show);
        where.vt = VT_I4;
        where.lVal = CSIDL_DESKTOP;
        show.vt = VT_I4;
        show.lVal = SW_SHOWNORMAL;
        long window = 0;

        if (SUCCEEDED (CoCreateInstance (CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.out()))
            && windows->FindWindowSW (&where, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, reinterpret_cast<IDispatch**> (desktop.out())) == S_OK
            && desktop.pointer != nullptr
            && SUCCEEDED (desktop->QueryInterface (IID_IServiceProvider, services.out()))
            && SUCCEEDED (services->QueryService (SID_STopLevelBrowser, IID_IShellBrowser, browser.out()))
            && SUCCEEDED (browser->QueryActiveShellView (reinterpret_cast<IShellView**> (view.out())))
            && SUCCEEDED (view->GetItemObject (SVGIO_BACKGROUND, IID_IDispatch, background.out()))
            && SUCCEEDED (background->QueryInterface (IID_IShellFolderViewDual, folderView.out()))
            && SUCCEEDED (folderView->get_Application (reinterpret_cast<IDispatch**> (application.out())))
            && SUCCEEDED (application->QueryInterface (IID_IShellDispatch2, shell.out())))
        {
            const auto file = SysAllocString (link.toWideCharPointer());
            opened = file != nullptr && SUCCEEDED (shell->ShellExecute (file, empty, empty, empty, show));
            SysFreeString (file);
        }
    }
    if (SUCCEEDED (initialised))
        CoUninitialize();
    return opened;
}
} // namespace

LinkOpener::Way LinkOpener::open (const juce::URL& url)
{
    // Under Wine whatever the program starts runs as the Unix user, elevated or not.
    return open (url, Identity::isElevated() && ! Identity::runsUnderWine());
}

LinkOpener::Way LinkOpener::open (const juce::URL& url, bool elevated)
{
    if (! elevated)
        return url.launchInDefaultBrowser() ? Way::direct : Way::notOpened;
    // Started from here, the browser would run as administrator: only the desktop's shell may
    // start it, and without one the link stays closed.
    return openThroughDesktopShell (url.toString (true)) ? Way::desktopShell : Way::notOpened;
}
