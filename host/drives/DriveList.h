#pragma once

#include "host/drives/Drive.h"

#include <QObject>
#include <memory>

namespace host {

// The system's drives, kept up to date while the program runs. Each platform implements it
// in its own folder (linux/: the mount table as drive letters).
class DriveList : public QObject
{
    Q_OBJECT

public:
    explicit DriveList(QObject *parent = nullptr);
    ~DriveList() override;

    // In letter order.
    QList<Drive> drives() const;
    // The drive holding the working directory, else c:.
    Drive current() const;

Q_SIGNALS:
    // The list changed; emitted from the event loop.
    void changed();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace host
