"""Builds the native library with CMake during the install and puts it into
the package, so that the installed package finds libvormik.so beside itself.

The library is built from the checkout that holds this folder, in a
temporary folder, as is every other file of the build: nothing is written
into the source tree, and nothing of an earlier build can be packaged.
VORMIK_LIBRARY, when set, names a library to package instead of building
one; a relative name is read from the folder the install was started in.
CMAKE_BUILD_PARALLEL_LEVEL sets how many compilers run at once (default:
the number of cores).
"""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(HERE)

# Every file of the build goes under one temporary folder, removed at exit.
SCRATCH = tempfile.mkdtemp(prefix="vormik-build-")
atexit.register(shutil.rmtree, SCRATCH, True)


def started_in():
    """The folder the install was started in: pip runs this file in the
    package's folder, but the shell's PWD is passed on unchanged."""
    shell = os.environ.get("PWD")
    if shell and os.path.isabs(shell) and os.path.isdir(shell):
        return shell
    return os.getcwd()


def named_library():
    named = os.environ.get("VORMIK_LIBRARY")
    if not named:
        return None
    path = os.path.join(started_in(), named)
    if not os.path.isfile(path):
        sys.exit("VORMIK_LIBRARY names %s, which is not a file" % path)
    return path


def built_library():
    """Builds the shared library alone (no tool, tests or benchmarks) and
    returns its path."""
    if not os.path.isfile(os.path.join(SOURCE_ROOT, "CMakeLists.txt")):
        sys.exit("no CMakeLists.txt in %s: install from a checkout of VORMIK, or set VORMIK_LIBRARY "
                 "to a built libvormik.so" % SOURCE_ROOT)
    build = os.path.join(SCRATCH, "native")
    subprocess.check_call(["cmake", "-S", SOURCE_ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                           "-DVORMIK_TESTS=OFF", "-DVORMIK_BENCH=OFF", "-DVORMIK_TOOL=OFF"])
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
    subprocess.check_call(["cmake", "--build", build, "--target", "vormik", "-j", jobs])
    return os.path.join(build, "libvormik.so")


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        library = named_library() or built_library()
        target = os.path.join(self.build_lib, "vormik", "libvormik.so")
        self.mkpath(os.path.dirname(target))
        shutil.copyfile(library, target)


class NativeDistribution(Distribution):
    """The package holds a native library: its wheel is tied to the platform."""

    def has_ext_modules(self):
        return True


os.mkdir(os.path.join(SCRATCH, "egg"))
setup(cmdclass={"build_py": BuildWithLibrary}, distclass=NativeDistribution,
      options={"build": {"build_base": os.path.join(SCRATCH, "build")},
               "egg_info": {"egg_base": os.path.join(SCRATCH, "egg")}})
