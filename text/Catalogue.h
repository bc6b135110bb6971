#pragma once

#include "Language.h"

#include <cstddef>

/** One translated message: its English and its translation, both UTF-8. */
struct CatalogueEntry
{
    const char* english;
    const char* translated;
};

/** A language's messages, sorted by their English, byte by byte. */
struct Catalogue
{
    const CatalogueEntry* entries = nullptr;
    size_t size = 0;
};

/** The catalogue compiled in for a language; empty for English and the pseudo-language. Made by
    the build from resources/languages (scripts/catalogues.py).
*/
Catalogue catalogueOf (Language);

/** Every English message the window can say, in order: what the catalogues were checked
    against.
*/
Catalogue allMessages();
