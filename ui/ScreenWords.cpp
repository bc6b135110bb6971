#include "ScreenWords.h"

#include "Words.h"

using Words::tr;

juce::String ScreenWords::status (bool installed, const juce::String& version)
{
    if (! installed)
        return tr ("NOT INSTALLED");
    return version.isEmpty() ? tr ("INSTALLED") : tr ("v{1} INSTALLED", { version });
}

juce::String ScreenWords::extra (int index)
{
    switch (index)
    {
        case 0:  return tr ("EULA");
        case 1:  return tr ("MANUAL");
        case 2:  return tr ("WEBSITE");
        case 3:  return tr ("SUPPORT");
        default: break;
    }
    jassertfalse;
    return {};
}

juce::String ScreenWords::installButton (bool uninstalling)
{
    return uninstalling ? tr ("UNINSTALL") : tr ("INSTALL");
}

juce::String ScreenWords::selectAll()      { return tr ("SELECT ALL"); }
juce::String ScreenWords::pluginManager()  { return tr ("PLUGIN MANAGER"); }

juce::String ScreenWords::versionLine (const juce::String& version)
{
    return tr ("Version {1} for Windows", { version });
}

juce::String ScreenWords::list (const juce::StringArray& names)
{
    if (names.isEmpty())
        return {};
    auto listed = names[0];
    for (int i = 1; i < names.size(); ++i)
        listed = i + 1 < names.size() ? tr ("{1}, {2}", { listed, names[i] }) : tr ("{1} and {2}", { listed, names[i] });
    return listed;
}
