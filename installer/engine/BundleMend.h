#pragma once

#include "BundleArchive.h"
#include "BundleCheck.h"
#include "BundleSwap.h"

#include <set>

/** Puts right the few files that differ in a copy of the archive's own version (BundleCheck::mend)
    where writing the whole copy anew would rewrite every other file for nothing: one preset
    damaged among 200,000. The steps are a swap's, done file by file, each undone by a later
    one's failure (Steps), in the same working copies beside the bundle, so that a killed pass
    leaves nothing the next one's tidy-up (BundleSwap::recover) does not take away:

    - the files to be written anew are unpacked into the staging copy, and flushed;
    - what goes is kept in the previous copy: a copy of each file to be replaced, and the extra
      files, moved there (putBack moves them back);
    - each new file is renamed into its place, over the file there in the one rename
      (takeBack puts the kept copy back over it, or the new file back, where there was none);
    - for keeps, the previous copy is discarded, and the staging copy's empty folders go.

    No file of the bundle is ever missing or half-written, whenever the pass is killed: each
    one is the old file or the new. A copy killed midway is a copy of the same version still
    not whole, which the next install mends the rest of.
*/
class BundleMend
{
public:
    BundleMend (BundleSwap&, FileOperations&);

    StepResult unpack (const BundleArchive::Archive&, const juce::String& bundleName, const BundleCheck::Mend&,
                       BundleArchive::Room*, PassProgress*);

    StepResult keepWhatGoes();
    void putBack();
    StepResult putInPlace();
    void takeBack();

    /** Discards what it replaced; true when some of it waits for a restart. */
    bool discardReplaced();

private:
    StepResult keepCopyOf (const juce::StringArray& parts);
    StepResult makeFoldersFor (const juce::File& top, const juce::StringArray& parts);

    BundleSwap& swap;
    FileOperations& operations;
    BundleCheck::Mend mend;
    std::vector<juce::StringArray> movedAside;
    std::vector<const BundleCheck::Mend::File*> placed;
    std::set<juce::String> foldersMade;

    JUCE_DECLARE_NON_COPYABLE (BundleMend)
};
