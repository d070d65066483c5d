#pragma once

#include <QComboBox>
#include <QStringList>

namespace ui {

// Drive: its closed box keeps its width and may cut an entry (a label such as a volume's
// UUID is long); its open list shows every entry whole. Qt leaves that list's width to the
// style, and some styles make it no wider than the closed box.
class DriveList : public QComboBox
{
public:
    using QComboBox::QComboBox;

    // Makes `entries`, in letter order, the rows and selects the row of `root` ("e:"),
    // without a change event. A row changes only where its drive did, so that the list dropped
    // down keeps its highlight on its drive (where that drive went, on the selected one), and
    // it takes the height of its rows as they now are.
    void setEntries(const QStringList &entries, const QString &root);

    void showPopup() override;

private:
    // Removes the rows of drives that went, inserts those of drives that came and relabels the
    // rest; false when every row stays as it was.
    bool updateRows(const QStringList &entries);
    // The row of the drive `root`; -1 when it is not listed.
    int rowOf(const QString &root) const;
    // What the list's items need for their texts: an item's size for a text as wide as the
    // entry's, as the style draws it (the list's own items, or the rows of a menu).
    int widestEntry() const;
    // Room for the scroll bar, once the list holds more entries than it shows at a time.
    int scrollBarWidth() const;

    bool popupShown = false;
};

} // namespace ui
