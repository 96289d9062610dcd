"""The steps of vormik.run over many files, on Dask.

    >>> from distributed import Client
    >>> import vormik.dask
    >>> client = Client("tcp://scheduler:8786")
    >>> vormik.dask.process("/archive/site", ["marquee", "forms=all"], "/archive/clean", client)
    Summary(files=..., bytes=..., changed=..., failed=[...])

The inputs and the output folder lie on a file system that every worker
sees at the same paths. The files are split into partitions of a Dask bag;
each worker reads a file, applies the steps in memory and writes the output
under a temporary name in its folder, then renames it into place: a reader
never sees part of an output, and a task that dies leaves no output half
written (and a temporary file that the next job over that folder removes). A task that runs again (its worker died, or its result was lost
with it) leaves an output that already holds its bytes as it is, so no
output is written twice in one job.
"""

import dataclasses
import errno
import fcntl
import fnmatch
import functools
import glob
import math
import os
import re
import secrets
import stat
import string
import time

import dask.bag

from ._errors import LibraryError, OptionError, VormikError
from ._filters import LineBreaks
from ._steps import apply_steps, parse_steps

__all__ = ["process", "Summary", "is_page_name"]

# Jobs of many files go in at most this many partitions.
_MOST_PARTITIONS = 1000
# The largest input the filters take: 4 GiB - 3 bytes.
_LARGEST_INPUT = 0xFFFFFFFD


@dataclasses.dataclass
class Summary:
    """What a job did: `files` outputs in place, `bytes` their size in all,
    `changed` of them differing from their inputs, the inputs that
    `failed`, each (path, cause), and with a br step the `markers` that it
    chose, input path to marker (None where it replaced no line break)."""

    files: int = 0
    bytes: int = 0
    changed: int = 0
    failed: list = dataclasses.field(default_factory=list)
    markers: dict = dataclasses.field(default_factory=dict)

    def add(self, other):
        self.files += other.files
        self.bytes += other.bytes
        self.changed += other.changed
        self.failed.extend(other.failed)
        self.markers.update(other.markers)
        return self


# ---- which files a folder gives ------------------------------------------------


def _page_name_rule():
    """The table beside this file that the command-line tool's walk reads too."""
    rule = {"page": set(), "charset": set(), "never": set(), "language": None}
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_names.txt"), "rb") as table:
        for line in table:
            words = line.split()
            if not words or words[0].startswith(b"#"):
                continue
            if words[0] == b"language":
                rule["language"] = re.compile(words[1])
            elif words[0].decode() in rule:
                rule[words[0].decode()].update(words[1:])
    return rule


_PAGE_NAMES = _page_name_rule()


def is_page_name(name):
    """Whether a folder walk takes a file of this name (without --include):
    a page extension (index.html), or one followed by variant tags of
    content negotiation (index.html.ja, page.htm.sjis). The same rule as
    `vormik -r`."""
    lower = os.fsencode(name).lower()
    end = len(lower)
    while end > 0:
        dot = lower.rfind(b".", 0, end)
        if dot <= 0:
            return False
        extension = lower[dot + 1:end]
        if extension in _PAGE_NAMES["page"]:
            return True
        if extension in _PAGE_NAMES["never"] or not (
                extension in _PAGE_NAMES["charset"] or _PAGE_NAMES["language"].fullmatch(extension)):
            return False
        end = dot
    return False


def _segments(path):
    return [part for part in path.split("/") if part not in ("", ".")]


def _match_segments(glob_parts, path_parts):
    if not glob_parts:
        return not path_parts
    if glob_parts[0] == "**":
        return any(_match_segments(glob_parts[1:], path_parts[skip:]) for skip in range(len(path_parts) + 1))
    return (bool(path_parts) and fnmatch.fnmatchcase(path_parts[0], glob_parts[0])
            and _match_segments(glob_parts[1:], path_parts[1:]))


def _glob_matches(pattern, relative):
    """A glob without '/' matches the name; one with '/' the path under the
    walked folder, segment by segment, "**" standing for any number of them."""
    if "/" not in pattern:
        return fnmatch.fnmatchcase(relative.rsplit("/", 1)[-1], pattern)
    return _match_segments(_segments(pattern), _segments(relative))


def _identity(status):
    return (status.st_dev, status.st_ino)


def _walk(folder, include, exclude, include_only, out_dir, failed):
    """The files that a walk of `folder` takes; a subfolder that cannot be
    read goes into `failed` and the walk goes on; the output folder is left
    out."""
    try:
        left_out = _identity(os.stat(out_dir))
    except OSError:
        left_out = None

    def unreadable(error):
        failed.append((error.filename, "cannot read the folder: %s" % (error.strerror or error)))

    paths = []
    for where, folders, names in os.walk(folder, onerror=unreadable):
        kept = []
        for name in sorted(folders):
            try:
                if _identity(os.stat(os.path.join(where, name))) == left_out:
                    continue
            except OSError:
                pass
            kept.append(name)
        folders[:] = kept
        for name in names:
            path = os.path.join(where, name)
            relative = os.path.relpath(path, folder).replace(os.sep, "/")
            taken = (not include_only and is_page_name(name)) or any(_glob_matches(g, relative) for g in include)
            if taken and not any(_glob_matches(g, relative) for g in exclude) and os.path.isfile(path):
                paths.append(path)
    return paths


def _inputs(paths_or_glob, root, include, exclude, include_only, out_dir, failed):
    """(path, path under the output folder) of every input, sorted by path;
    a file reached by several names is taken once."""
    if isinstance(paths_or_glob, (str, os.PathLike)):
        given = os.fspath(paths_or_glob)
        if "\0" in given:
            raise OptionError("a path holds a NUL byte: %r" % given)
        if os.path.isdir(given):
            root = root if root is not None else given
            if os.path.exists(out_dir) and os.path.samefile(given, out_dir):
                raise OptionError("%s is the output folder: its pages would replace themselves" % given)
            paths = _walk(given, include, exclude, include_only, out_dir, failed)
        else:
            paths = [path for path in glob.glob(given, recursive=True) if os.path.isfile(path)]
    else:
        # Named files stay in the job when they cannot be read: they fail
        # with their cause.
        paths = [os.fspath(path) for path in paths_or_glob]
        for path in paths:
            if "\0" in path:
                raise OptionError("a path holds a NUL byte: %r" % path)
    paths = sorted({os.path.abspath(path) for path in paths})
    seen, unique = set(), []
    for path in paths:
        try:
            key = _identity(os.stat(path))
        except OSError:
            key = path
        if key not in seen:
            seen.add(key)
            unique.append(path)
    paths = unique
    if not paths:
        return []
    if root is None:
        root = os.path.commonpath([os.path.dirname(path) for path in paths])
    root = os.path.abspath(root)
    inputs = []
    for path in paths:
        relative = os.path.relpath(path, root)
        if relative.startswith(os.pardir + os.sep) or relative == os.pardir:
            raise OptionError("%s is not under the root %s" % (path, root))
        inputs.append((path, relative))
    return inputs


# ---- reading and writing ------------------------------------------------------


class _Refused(Exception):
    """A file that this job leaves, with the cause."""


def _read_whole(path):
    """The bytes of the regular file at `path`, read by its size: a FIFO, a
    device or a socket is refused without waiting, a file too large for the
    filters before any byte is read, and one that shrinks while it is read."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC | os.O_NOCTTY)
    except OSError as error:
        raise _Refused("cannot read: %s" % (error.strerror or error)) from error
    try:
        status = os.fstat(fd)
        if not stat.S_ISREG(status.st_mode):
            raise _Refused("cannot read: it is a folder" if stat.S_ISDIR(status.st_mode)
                           else "cannot read: not a regular file (a FIFO, device or socket is left alone)")
        if status.st_size > _LARGEST_INPUT:
            raise _Refused("too large: %d bytes, and the filters take at most %d" % (status.st_size, _LARGEST_INPUT))
        # One read sized from the size says, then one more to see the end: a
        # file longer than its size says (one of /proc) is read to its end.
        parts, got = [], 0
        try:
            while True:
                part = os.read(fd, min(status.st_size - got, 1 << 30) if got < status.st_size else 1 << 16)
                if not part:
                    break
                parts.append(part)
                got += len(part)
                if got > _LARGEST_INPUT:
                    raise _Refused("too large: more than %d bytes" % _LARGEST_INPUT)
            data = parts[0] if len(parts) == 1 else b"".join(parts)
        except MemoryError:
            raise _Refused("not enough memory to read its %d bytes" % status.st_size) from None
        if got < status.st_size:
            raise _Refused("cannot read: the file shrank while it was read (%d of %d bytes)" % (got, status.st_size))
        return data, status
    except OSError as error:
        raise _Refused("cannot read: %s" % (error.strerror or error)) from error
    finally:
        os.close(fd)


# Temporary outputs are named ".~vormik." and ten random letters and digits,
# as the command-line tool names its own: a name no page has, so that a later
# job (or run of the tool) can remove one that a killed worker left.
_TEMPORARY_PREFIX = ".~vormik."
_TEMPORARY_NAME = re.compile(r"\.~vormik\.[A-Za-z0-9]{10}")
_ALPHABET = string.ascii_letters + string.digits
# A temporary file is stale when its writer's lock is free and it is older
# than any creation that has not taken its lock yet.
_STALE_SECONDS = 10


def _remove_stale_temporaries(folder):
    """Removes the temporary files of this user in `folder` whose writer is gone."""
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        if not _TEMPORARY_NAME.fullmatch(name):
            continue
        path = os.path.join(folder, name)
        try:
            fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC | os.O_NOCTTY)
        except OSError:
            continue
        try:
            status = os.fstat(fd)
            if (stat.S_ISREG(status.st_mode) and status.st_uid == os.geteuid()
                    and status.st_mtime + _STALE_SECONDS < time.time()):
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                if _identity(os.lstat(path)) == _identity(status):
                    os.remove(path)
        except OSError:
            pass
        finally:
            os.close(fd)


def _holds(path, data):
    """Whether the file at `path` holds exactly `data`."""
    try:
        if os.path.getsize(path) != len(data):
            return False
        with open(path, "rb") as file:
            return file.read() == data
    except OSError:
        return False


def _publish(data, target, old):
    """Writes `data` to `target` by a fresh temporary name in its folder,
    created exclusively and never through a link, with the mode, owner and
    group of `old` (the file it replaces, or None), and a rename."""
    folder = os.path.dirname(target)
    mode = stat.S_IMODE(old.st_mode) if old is not None else 0o666
    for _ in range(100):
        temporary = os.path.join(folder, _TEMPORARY_PREFIX + "".join(secrets.choice(_ALPHABET) for _ in range(10)))
        try:
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, mode & 0o777)
            break
        except FileExistsError:
            continue
    else:
        raise OSError(errno.EEXIST, "no free temporary name")
    try:
        # Held while the file is written: a later job leaves it alone meanwhile.
        fcntl.flock(fd, fcntl.LOCK_EX)
        if old is not None:
            made = os.fstat(fd)
            if (made.st_uid, made.st_gid) != (old.st_uid, old.st_gid):
                os.fchown(fd, old.st_uid, old.st_gid)
            os.fchmod(fd, mode)
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        os.close(fd)
        fd = -1
        os.replace(temporary, target)
    except BaseException:
        if fd >= 0:
            os.close(fd)
        try:
            os.remove(temporary)
        except OSError:
            pass
        raise


def _write_direct(data, target):
    """A character device, FIFO or socket is written as it is."""
    with open(target, "wb", buffering=0) as file:
        view = memoryview(data)
        while view:
            view = view[file.write(view):]


def _process_file(path, relative, filters, out_dir, summary, cleaned):
    try:
        document, read = _read_whole(path)
        output = apply_steps(filters, document)
    except LibraryError:
        # No file can go through on this worker: the task fails, and the job.
        raise
    except _Refused as refused:
        summary.failed.append((path, str(refused)))
        return
    except VormikError as error:
        summary.failed.append((path, str(error)))
        return
    except MemoryError:
        summary.failed.append((path, "memory ran out"))
        return
    target = os.path.join(out_dir, relative)
    try:
        os.makedirs(os.path.dirname(target), exist_ok=True)
        # A link among the outputs is followed: its target is written.
        target = os.path.realpath(target)
        try:
            old = os.stat(target)
        except FileNotFoundError:
            old = None
        if old is not None and _identity(old) == _identity(read):
            summary.failed.append((path, "the output %s is the input itself: refused" % target))
            return
        folder = os.path.dirname(target)
        if folder not in cleaned:
            cleaned.add(folder)
            _remove_stale_temporaries(folder)
        if old is not None and stat.S_ISDIR(old.st_mode):
            raise IsADirectoryError(errno.EISDIR, "it is a folder")
        if old is not None and not stat.S_ISREG(old.st_mode):
            _write_direct(output, target)
        elif not _holds(target, output):
            try:
                _publish(output, target, old)
            except FileNotFoundError:
                # Another attempt at the same output got there first; it
                # stands when that attempt put it in place.
                if not _holds(target, output):
                    raise
    except OSError as error:
        summary.failed.append((path, "cannot write %s: %s" % (target, error.strerror or error)))
        return
    summary.files += 1
    summary.bytes += len(output)
    summary.changed += output != document
    if any(isinstance(step, LineBreaks) for step in filters):
        summary.markers[path] = output.marker


def _process_partition(inputs, filters, out_dir):
    summary = Summary()
    cleaned = set()
    for path, relative in inputs:
        _process_file(path, relative, filters, out_dir, summary, cleaned)
    return [summary]


def _default_client():
    try:
        import distributed
    except ImportError:
        return None
    try:
        return distributed.default_client()
    except ValueError:
        return None


def process(paths_or_glob, steps, out_dir, client=None, *, root=None, partition_size=None, retries=1,
            include=(), exclude=(), include_only=False):
    """Applies `steps` (as vormik.run takes them) to every input and writes
    each output under `out_dir`, at the input's path under `root`.

    `paths_or_glob`: a folder (its pages, as `vormik -r` takes them, and
    never the output folder inside it; `root` defaults to it), a glob
    pattern ("**" reaches into subfolders) or an iterable of paths; `root`
    defaults to the folder that holds them all. In a folder, `include` globs
    add files to its pages (only them with `include_only`) and `exclude`
    globs leave files out, as the tool's --include and --exclude: a glob
    with '/' matches the path under the folder ("**" for any number of
    folders), one without the name. `client`: a distributed Client; without
    one the current client, or else the threads of this process. Returns a
    Summary; a file that cannot be read, filtered or written (a FIFO, a
    device, a file too large, an output that is its input) is in its
    `failed`, the others go on.
    """
    filters = parse_steps(steps)
    out_dir = os.path.abspath(os.fspath(out_dir))
    if "\0" in out_dir:
        raise OptionError("a path holds a NUL byte: %r" % out_dir)
    include = [include] if isinstance(include, str) else list(include)
    exclude = [exclude] if isinstance(exclude, str) else list(exclude)
    walk_failed = []
    inputs = _inputs(paths_or_glob, root, include, exclude, include_only, out_dir, walk_failed)
    total = Summary(failed=walk_failed)
    if not inputs:
        return total
    if partition_size is None:
        partition_size = max(1, math.ceil(len(inputs) / _MOST_PARTITIONS))
    work = functools.partial(_process_partition, filters=filters, out_dir=out_dir)
    bag = dask.bag.from_sequence(inputs, partition_size=partition_size).map_partitions(work)
    client = client if client is not None else _default_client()
    if client is not None:
        summaries = client.compute(bag, retries=retries).result()
    else:
        summaries = bag.compute(scheduler="threads")
    for summary in summaries:
        total.add(summary)
    total.failed.sort()
    return total
