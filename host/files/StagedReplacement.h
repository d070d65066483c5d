#pragma once

#include "host/files/FileFaults.h"
#include "host/files/Entry.h"
#include "host/Host.h"

namespace host {

// A new file made beside the entry it replaces, complete on the medium before it goes in place,
// over the platform's NewFile. It is made without a name where the file system allows, else
// under a temporary name of ours; making it first clears the folder of the temporary files
// that saves killed before they were done left there.
class StagedFile : public PendingFile
{
public:
    StagedFile(const FolderEntry &destination, std::shared_ptr<FileFaults> faults);
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Every byte is written, or it throws and the file is gone.
    void write(QByteArrayView bytes);
    // Completes the file on the medium, or throws and the file is gone; nothing more is written.
    void finish();

    // The steps of commitTogether(), open to a pending file that stages its bytes here.
    // settle() also removes every other spelling of the name that it can: the file is in place
    // by then, so what stays only leaves a second name, which the next save tries again.
    void place() override;
    void undo() noexcept override;
    void settle() noexcept override;

private:
    FolderEntry destination;
    std::shared_ptr<FileFaults> faults;
    std::unique_ptr<NewFile> file; // none once it failed
};

} // namespace host
