#pragma once

#include "host/files/FileSeam.h"
#include "host/files/linux/Descriptors.h"

#include <memory>

namespace host {

// A folder found beneath a drive's root, kept open by its descriptor. Resolution
// (LinuxFileSeam.cpp) finds it and answers its lookups; what is written in it is
// LinuxReplacement.cpp's.
class LinuxFolder : public Folder, public std::enable_shared_from_this<LinuxFolder>
{
public:
    LinuxFolder(Fd fd, FileIdentity id)
        : fd(std::move(fd))
        , id(id)
    { }

    int get() const { return fd.get(); }

    FileIdentity identity() const override { return id; }
    QList<Name> list() const override;
    EntryStatus status(const Name &name) const override;

    std::unique_ptr<Replacement> createUnnamed(const Name &target) override;
    std::unique_ptr<Replacement> createNamed(const Name &name, const Name &target) override;
    void remove(const Name &name) override;
    void removeLeftover(const Name &name) override;

    // Makes the renames in the folder durable before the medium may be pulled.
    void sync() const;

private:
    Fd fd;
    FileIdentity id;
};

} // namespace host
