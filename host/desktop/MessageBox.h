#pragma once

#include <QMessageBox>

namespace host {

// A message box whose text wraps within the screen whatever it holds. Qt's own label wraps at
// blanks only and cuts off a run without one that is wider than the box may grow, such as a
// long path or a line of a binary file quoted in a message; the box shows the message in a
// label of its own that breaks such a run between any two characters too, where Qt's label
// stood. Qt's label keeps the message, hidden: the box's text() and accessible text, and what
// it copies, are the message itself, character for character.
class MessageBox : public QMessageBox
{
public:
    MessageBox(Icon icon, const QString &title, const QString &message, StandardButtons buttons);
};

} // namespace host
