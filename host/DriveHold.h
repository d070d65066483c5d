#pragma once

namespace host {

// A hold on the drives for as long as it lives: `holder.beginHold()` when made,
// `holder.endHold()` when destroyed, however the scope ends. Holds nest.
template<typename Holder> class DriveHold
{
public:
    explicit DriveHold(Holder &holder)
        : holder(holder)
    {
        holder.beginHold();
    }
    ~DriveHold() { holder.endHold(); }
    DriveHold(const DriveHold &) = delete;
    DriveHold &operator=(const DriveHold &) = delete;

private:
    Holder &holder;
};

} // namespace host
