#pragma once

#include "host/files/FileSeam.h"
#include "host/files/linux/Descriptors.h"

#include <memory>

namespace host {

// A folder found beneath a drive's root, held by its descriptor. Resolution (FileSeam.cpp)
// finds it and answers its lookups; what is written in it is NewFiles.cpp's.
class LinuxHeldFolder : public HeldFolder, public std::enable_shared_from_this<LinuxHeldFolder>
{
public:
    LinuxHeldFolder(Fd fd, FileIdentity id)
        : fd(std::move(fd))
        , id(id)
    { }

    int get() const { return fd.get(); }

    FileIdentity identity() const override { return id; }
    QList<Name> list() const override;
    EntryStatus status(const Name &name) const override;

    std::unique_ptr<NewFile> createUnnamed(const Name &target) override;
    std::unique_ptr<NewFile> createNamed(const Name &name, const Name &target) override;
    void remove(const Name &name) override;
    void removeLeftover(const Name &name) override;

    // Makes the renames in the folder durable before the medium may be pulled.
    void sync() const;

private:
    Fd fd;
    FileIdentity id;
};

} // namespace host
