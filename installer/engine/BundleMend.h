#pragma once

#include "BundleArchive.h"
#include "BundleCheck.h"
#include "BundleSwap.h"

/** Puts right the few files that differ in a copy of the archive's own version (BundleCheck::mend)
    where writing the whole copy anew would rewrite every other file for nothing: one preset
    damaged among 200,000. The steps are a swap's, done file by file, each undone by a later
    one's failure (Steps) in the same working copies beside the bundle, so that a killed pass
    leaves nothing the next one's tidy-up (BundleSwap::recover) does not take away:

    - the files to be written anew are unpacked into the staging copy, and flushed;
    - the files there that go, those and extra ones, are moved into the previous copy (putBack
      moves them back);
    - each new file is renamed into its place (takeBack renames them back), and each folder
      that changed is flushed;
    - for keeps, the previous copy is discarded, and the staging copy's empty folders go.

    Every file is replaced by one rename, so a host never reads a half-written one. A copy
    killed midway holds some files mended and some not: it is a copy of the same version still
    not whole, which the next install mends the rest of.
*/
class BundleMend
{
public:
    BundleMend (BundleSwap&, FileOperations&);

    StepResult unpack (const BundleArchive::Archive&, const juce::String& bundleName, const BundleCheck::Mend&,
                       BundleArchive::Room*, PassProgress*);

    StepResult moveAside();
    void putBack();
    StepResult putInPlace();
    void takeBack();

    /** Discards the files it replaced; true when some of them wait for a restart. */
    bool discardReplaced();

private:
    void flushFolders (const std::vector<juce::StringArray>& changed);

    BundleSwap& swap;
    FileOperations& operations;
    std::vector<juce::StringArray> toTakeAway, toPlace, movedAside, placed;

    JUCE_DECLARE_NON_COPYABLE (BundleMend)
};
