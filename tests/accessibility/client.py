"""Checks the running Tarnwick from outside, through AT-SPI: the drive list is labelled
"Drive" and lists the drives with the stick selected, the Run box reads the program that the
stick's autorun.inf names, the label the frames cover is not reported showing, and every
control a user can reach has a name to be read out."""

import argparse
import re
import sys
import time

import pyatspi

TIMEOUT = 30  # seconds for the program to appear and load its drive
NOT_ENABLED = "No autorun.inf in use"

# A drive entry: a lower-case letter and a colon, optionally a blank and a label in brackets.
DRIVE_ENTRY = re.compile(r"[a-z]:( \[[^\]]+\])?")
REACHABLE = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_ENTRY,
}


def fail(message):
    print(f"accessibility: FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def wait_for(find, what):
    """Polls `find` until it gives a value: the program starts and loads asynchronously.
    `what` names what was awaited; a function giving that text is asked once time is up."""
    deadline = time.monotonic() + TIMEOUT
    last_error = None
    while time.monotonic() < deadline:
        try:
            found = find()
            if found:
                return found
        except Exception as error:  # an object may vanish while the window is being built
            last_error = error
        time.sleep(0.2)
    what = what() if callable(what) else f"{what} not found"
    fail(f"{what} after {TIMEOUT} s" + (f" ({last_error})" if last_error else ""))


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    return next((app for app in desktop if app is not None and app.name == "tarnwick"), None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--label", required=True, help="label of the stick the program runs on")
    parser.add_argument("--run", required=True, help="program its autorun.inf names")
    options = parser.parse_args()

    app = wait_for(application, "the application tarnwick on the accessibility bus")
    window = wait_for(
        lambda: next((w for w in app if w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME)
                      and showing(w)), None),
        "the main window")

    drive_list = wait_for(
        lambda: next((a for a in descendants(window) if a.getRole() == pyatspi.ROLE_COMBO_BOX),
                     None),
        "the drive list")
    # Qt on Linux names a combo box after its current entry and labels it by a relation,
    # which is what a screen reader announces with it.
    labels = [target.name for relation in drive_list.getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
    if labels != ["Drive"]:
        fail(f"the drive list is labelled {labels}, not ['Drive']")

    entries = [item.name for item in descendants(drive_list)
               if item.getRole() == pyatspi.ROLE_LIST_ITEM]
    print(f"accessibility: drive list entries: {entries}")
    if not entries or not entries[0].startswith("c:"):
        fail(f"the drive list does not start with c: {entries}")
    malformed = [entry for entry in entries if not DRIVE_ENTRY.fullmatch(entry)]
    if malformed:
        fail(f"drive entries not of the form 'x: [label]': {malformed}")
    stick = [entry for entry in entries if entry.endswith(f" [{options.label}]")]
    if len(stick) != 1:
        fail(f"the stick [{options.label}] is not listed once: {entries}")
    if drive_list.name != stick[0]:
        fail(f"the drive list shows {drive_list.name!r}, not the current drive {stick[0]!r}")

    run = wait_for(
        lambda: next((a for a in descendants(window) if a.name == "Program to launch"), None),
        "the text box named 'Program to launch'")
    wait_for(lambda: text_of(run) == options.run,
             lambda: f"'Program to launch' reads {text_of(run)!r}, not {options.run!r},")

    # The frames cover this label while a file is in use: a screen reader must not read it.
    covered = [a for a in descendants(window) if a.name == NOT_ENABLED and showing(a)]
    if covered:
        fail(f"{NOT_ENABLED!r} is reported showing while the frames cover it")

    unnamed = [f"{a.getRoleName()} {a.getIndexInParent()} in {a.parent.name!r}"
               for a in descendants(window)
               if a.getRole() in REACHABLE and showing(a) and not a.name.strip()]
    if unnamed:
        fail(f"controls without an accessible name: {unnamed}")

    print(f"accessibility: the stick is listed as {stick[0]!r} and 'Program to launch' reads "
          f"{options.run!r}")


if __name__ == "__main__":
    main()
