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
    // The drives as first read, for a list made later to take over. Reading them needs no
    // display: main() starts it before Qt connects to one, and the two run side by side.
    class Ahead
    {
    public:
        Ahead();
        ~Ahead();
        Ahead(Ahead &&) noexcept;
        Ahead &operator=(Ahead &&) noexcept;

    private:
        friend class DriveList;
        struct Reading;
        std::unique_ptr<Reading> reading;
    };

    explicit DriveList(QObject *parent = nullptr);
    explicit DriveList(Ahead ahead, QObject *parent = nullptr);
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
