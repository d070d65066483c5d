#!/usr/bin/python3
"""A medium that stops answering on command: a FUSE file system passing every call through to
a folder, except the calls the test names, which do not return until it lets them go.

    staller.py FOLDER MOUNT-POINT CONTROL

CONTROL is a folder outside the medium through which the test commands it:
  CONTROL/stall    holds "OPERATION NAME" (fnmatch patterns, "read autorun.inf",
                   "write .autorun.inf.*"): a call of that operation on a file of that name
                   waits until the file is removed or changed, at most MOST_STALL seconds;
  CONTROL/stalled  is there, holding "OPERATION PATH", while a call waits and until it is done;
  CONTROL/calls    gets a line "OPERATION PATH" for every call as it comes in.
Exits 77 with a message where FUSE cannot be had (no fusepy, no /dev/fuse).
"""
import errno
import fnmatch
import os
import sys
import threading
import time

try:
    from fusepy import FUSE, FuseOSError, Operations
except (ImportError, OSError, EnvironmentError) as error:
    print(f"SKIP: no FUSE for the stalling medium ({error}; apt-get install python3-fusepy)")
    sys.exit(77)

# A stall that the test never lets go must not keep the medium's callers forever.
MOST_STALL = 60.0
POLL = 0.01


class Staller(Operations):
    def __init__(self, folder, control):
        self.folder = os.path.realpath(folder)
        self.control = control
        self.calls_lock = threading.Lock()

    def _real(self, path):
        return os.path.join(self.folder, path.lstrip("/"))

    def _command(self):
        try:
            with open(os.path.join(self.control, "stall")) as command:
                return command.read().split()
        except OSError:
            return None

    def __call__(self, operation, path, *arguments):
        with self.calls_lock:
            with open(os.path.join(self.control, "calls"), "a") as calls:
                calls.write(f"{operation} {path}\n")
        command = self._command()
        # Starting and stopping the file system are no calls on it.
        if operation in ("init", "destroy") or not (
                command and len(command) == 2 and fnmatch.fnmatchcase(operation, command[0])
                and fnmatch.fnmatchcase(os.path.basename(path), command[1])):
            return super().__call__(operation, path, *arguments)
        # "stalled" goes only once the call is done: the test then knows the medium is quiet.
        stalled = os.path.join(self.control, "stalled")
        with open(stalled + ".new", "w") as note:
            note.write(f"{operation} {path}\n")
        os.rename(stalled + ".new", stalled)
        try:
            deadline = time.monotonic() + MOST_STALL
            while self._command() == command and time.monotonic() < deadline:
                time.sleep(POLL)
            return super().__call__(operation, path, *arguments)
        finally:
            os.unlink(stalled)

    # Every call passes through to the folder.
    def access(self, path, mode):
        if not os.access(self._real(path), mode):
            raise FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        os.chmod(self._real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._real(path), uid, gid)

    def create(self, path, mode, fi=None):
        return os.open(self._real(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def getattr(self, path, fh=None):
        status = os.lstat(self._real(path))
        return {key: getattr(status, key) for key in (
            "st_atime", "st_ctime", "st_gid", "st_mode", "st_mtime", "st_nlink", "st_size",
            "st_uid", "st_ino")}

    def link(self, target, source):
        os.link(self._real(source), self._real(target))

    def mkdir(self, path, mode):
        os.mkdir(self._real(path), mode)

    def open(self, path, flags):
        return os.open(self._real(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def readlink(self, path):
        return os.readlink(self._real(path))

    def release(self, path, fh):
        os.close(fh)

    def rename(self, old, new):
        os.rename(self._real(old), self._real(new))

    def rmdir(self, path):
        os.rmdir(self._real(path))

    def statfs(self, path):
        status = os.statvfs(self._real(path))
        return {key: getattr(status, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
            "f_flag", "f_frsize", "f_namemax")}

    def symlink(self, target, source):
        os.symlink(source, self._real(target))

    def truncate(self, path, length, fh=None):
        os.truncate(self._real(path), length)

    def unlink(self, path):
        os.unlink(self._real(path))

    def utimens(self, path, times=None):
        os.utime(self._real(path), times)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    folder, mount_point, control = sys.argv[1:]
    if not os.path.exists("/dev/fuse"):
        print("SKIP: no /dev/fuse for the stalling medium")
        return 77
    # No caching in the kernel: what the test puts in the folder is what the next call sees.
    FUSE(Staller(folder, control), mount_point, foreground=True, nothreads=False,
         use_ino=True, fsname="tarnwick-staller", attr_timeout=0, entry_timeout=0,
         negative_timeout=0, direct_io=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
