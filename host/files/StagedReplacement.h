#pragma once

#include "host/Host.h"
#include "host/files/Entry.h"
#include "host/files/FileFaults.h"

namespace host {

// A new file made beside the entry it replaces, complete on the medium before it goes in place,
// over the platform's Replacement. It is made without a name where the file system allows, else
// under a temporary name of ours; making it first clears the folder of the temporary files
// that saves killed before they were done left there.
class StagedReplacement : public PendingReplacement
{
public:
    StagedReplacement(const Entry &destination, std::shared_ptr<FileFaults> faults);
    StagedReplacement(const StagedReplacement &) = delete;
    StagedReplacement &operator=(const StagedReplacement &) = delete;

    // Every byte is written, or it throws and the file is gone.
    void write(QByteArrayView bytes);
    // Completes the file on the medium, or throws and the file is gone; nothing more is written.
    void finish();

    // The steps of commitTogether(), open to a pending replacement that stages its bytes here.
    // settle() also removes every other spelling of the name that it can: the file is in place
    // by then, so what stays only leaves a second name, which the next save tries again.
    void place() override;
    void undo() noexcept override;
    void settle() noexcept override;

private:
    Entry destination;
    std::shared_ptr<FileFaults> faults;
    std::unique_ptr<Replacement> file; // none once it failed
};

} // namespace host
