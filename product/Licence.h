#pragma once

#include "Language.h"

#include <juce_core/juce_core.h>

/** The maker's licence agreement, as the build embedded it from its licence file. */
namespace Licence
{
    /** The agreement's text: the file's UTF-8, without a byte-order mark an editor may have put
        first and without the line ends that close the file. The licence page shows it, and the
        command line prints it, as it is.
    */
    juce::String text();

    /** The agreement in a language, where the maker gave one in it; else the default one. */
    juce::String text (Language);
}
