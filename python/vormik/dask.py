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
written. A task that runs again (its worker died, or its result was lost
with it) leaves an output that already holds its bytes as it is, so no
output is written twice in one job.
"""

import dataclasses
import functools
import glob
import math
import os
import uuid

import dask.bag

from ._errors import LibraryError, OptionError, VormikError
from ._filters import LineBreaks, document_bytes
from ._steps import apply_steps, parse_steps

__all__ = ["process", "Summary"]

# Jobs of many files go in at most this many partitions.
_MOST_PARTITIONS = 1000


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


def _inputs(paths_or_glob, root):
    """(path, path under the output folder) of every input, sorted by path."""
    if isinstance(paths_or_glob, (str, os.PathLike)):
        given = os.fspath(paths_or_glob)
        if os.path.isdir(given):
            root = root if root is not None else given
            paths = [os.path.join(folder, name) for folder, _, names in os.walk(given) for name in names]
        else:
            paths = [path for path in glob.glob(given, recursive=True) if os.path.isfile(path)]
    else:
        # Named files stay in the job when they cannot be read: they fail
        # with their cause.
        paths = [os.fspath(path) for path in paths_or_glob]
    paths = sorted({os.path.abspath(path) for path in paths})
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


def _holds(path, data):
    """Whether the file at `path` holds exactly `data`."""
    try:
        if os.path.getsize(path) != len(data):
            return False
        with open(path, "rb") as file:
            return file.read() == data
    except OSError:
        return False


def _temporary_prefix(target, token):
    folder, name = os.path.split(target)
    return os.path.join(folder, ".%s.vormik-%s-" % (name, token))


def _publish(data, target, token):
    """Writes `data` to `target` by a temporary name in its folder and a
    rename."""
    temporary = _temporary_prefix(target, token) + uuid.uuid4().hex + ".tmp"
    try:
        with open(temporary, "wb") as file:
            file.write(data)
        os.replace(temporary, target)
    except BaseException:
        try:
            os.remove(temporary)
        except OSError:
            pass
        raise


def _remove_leftovers(target, token):
    """Removes what earlier attempts at `target` in this job left behind."""
    for leftover in glob.glob(glob.escape(_temporary_prefix(target, token)) + "*.tmp"):
        try:
            os.remove(leftover)
        except OSError:
            pass


def _process_file(path, relative, filters, out_dir, token, summary):
    try:
        document = document_bytes(path)
        output = apply_steps(filters, document)
    except LibraryError:
        # No file can go through on this worker: the task fails, and the job.
        raise
    except VormikError as error:
        summary.failed.append((path, str(error)))
        return
    target = os.path.join(out_dir, relative)
    try:
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if not _holds(target, output):
            try:
                _publish(output, target, token)
            except FileNotFoundError:
                # Another attempt at the same output cleared the temporary
                # file; it stands when that attempt put it in place.
                if not _holds(target, output):
                    raise
        _remove_leftovers(target, token)
    except OSError as error:
        summary.failed.append((path, "cannot write %s: %s" % (target, error.strerror or error)))
        return
    summary.files += 1
    summary.bytes += len(output)
    summary.changed += output != document
    if any(isinstance(step, LineBreaks) for step in filters):
        summary.markers[path] = output.marker


def _process_partition(inputs, filters, out_dir, token):
    summary = Summary()
    for path, relative in inputs:
        _process_file(path, relative, filters, out_dir, token, summary)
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


def process(paths_or_glob, steps, out_dir, client=None, *, root=None, partition_size=None, retries=1):
    """Applies `steps` (as vormik.run takes them) to every input and writes
    each output under `out_dir`, at the input's path under `root`.

    `paths_or_glob`: a folder (every file under it; `root` defaults to it), a
    glob pattern ("**" reaches into subfolders) or an iterable of paths;
    `root` defaults to the folder that holds them all. `client`: a
    distributed Client; without one the current client, or else the
    threads of this process. Returns a Summary; a file that cannot be read,
    filtered or written is in its `failed`, the others go on.
    """
    filters = parse_steps(steps)
    inputs = _inputs(paths_or_glob, root)
    if not inputs:
        return Summary()
    out_dir = os.path.abspath(os.fspath(out_dir))
    if partition_size is None:
        partition_size = max(1, math.ceil(len(inputs) / _MOST_PARTITIONS))
    work = functools.partial(_process_partition, filters=filters, out_dir=out_dir, token=uuid.uuid4().hex[:12])
    bag = dask.bag.from_sequence(inputs, partition_size=partition_size).map_partitions(work)
    client = client if client is not None else _default_client()
    if client is not None:
        summaries = client.compute(bag, retries=retries).result()
    else:
        summaries = bag.compute(scheduler="threads")
    total = Summary()
    for summary in summaries:
        total.add(summary)
    total.failed.sort()
    return total
