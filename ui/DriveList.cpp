#include "ui/DriveList.h"

#include "editor/Rules.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace ui {

void DriveList::setEntries(const QStringList &entries, const QString &root)
{
    const QSignalBlocker blocker(this);
    // Qt makes the list the first time it is asked for, which costs the start half a
    // millisecond; it can be open only once showPopup has made it.
    QAbstractItemView *list = popupShown ? view() : nullptr;
    const bool open = list && list->isVisible();
    const QString highlighted
        = open ? editor::DriveRoot(list->currentIndex().data().toString()) : QString();
    const bool changed = updateRows(entries);
    const int selected = rowOf(root);
    if (selected >= 0)
        setCurrentIndex(selected);
    if (open) {
        // Shown again, the list takes its size and place for its rows as they now are.
        if (changed)
            showPopup();
        const int row = rowOf(highlighted);
        list->selectionModel()->setCurrentIndex(
            model()->index(row >= 0 ? row : currentIndex(), modelColumn(), rootModelIndex()),
            QItemSelectionModel::ClearAndSelect);
    }
}

void DriveList::showPopup()
{
    popupShown = true;
    QAbstractItemView *list = view();
    list->setMinimumWidth(widestEntry() + scrollBarWidth() + 2 * list->frameWidth());
    QComboBox::showPopup();
}

bool DriveList::updateRows(const QStringList &entries)
{
    bool changed = false;
    int row = 0;
    for (const QString &entry : entries) {
        const QString root = editor::DriveRoot(entry);
        while (row < count() && editor::DriveRoot(itemText(row)) < root) {
            removeItem(row);
            changed = true;
        }
        if (row < count() && editor::DriveRoot(itemText(row)) == root) {
            if (itemText(row) != entry) {
                setItemText(row, entry);
                changed = true;
            }
        } else {
            insertItem(row, entry);
            changed = true;
        }
        ++row;
    }
    while (count() > row) {
        removeItem(row);
        changed = true;
    }
    return changed;
}

int DriveList::rowOf(const QString &root) const
{
    for (int row = 0; row < count(); ++row) {
        if (editor::DriveRoot(itemText(row)) == root)
            return row;
    }
    return -1;
}

int DriveList::widestEntry() const
{
    const QAbstractItemView *list = view();
    const QFontMetrics metrics(list->font());
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.font = list->font();
    int widest = 0;
    for (int row = 0; row < count(); ++row) {
        option.rect.setSize({metrics.horizontalAdvance(itemText(row)), metrics.height()});
        const QModelIndex entry = model()->index(row, modelColumn(), rootModelIndex());
        widest = qMax(widest, list->itemDelegate()->sizeHint(option, entry).width());
    }
    return widest;
}

int DriveList::scrollBarWidth() const
{
    const QAbstractItemView *list = view();
    if (count() <= maxVisibleItems() || list->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        return 0;
    return list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
}

} // namespace ui
