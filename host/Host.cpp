/*
 * Commits several files in two passes: place() on each in turn, then settle() once none has
 * failed.
 */
#include "host/Host.h"

#include <algorithm>
#include <vector>

namespace host {

void commitTogether(std::initializer_list<PendingReplacement *> files)
{
    std::vector<PendingReplacement *> placed;
    try {
        for (PendingReplacement *file : files) {
            if (!file)
                continue;
            file->place();
            placed.push_back(file);
        }
    } catch (const Failure &) {
        // The file whose place() threw is not in the list; the others are undone last to first.
        std::for_each(
            placed.rbegin(), placed.rend(), [](PendingReplacement *file) { file->undo(); });
        throw;
    }
    for (PendingReplacement *file : placed)
        file->settle();
}

} // namespace host
