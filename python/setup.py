"""Puts the native library into the package when VORMIK_LIBRARY names it at
install time, so that the installed package finds libvormik.so beside
itself. Nothing is compiled."""

import os
import shutil

from setuptools import setup
from setuptools.command.build_py import build_py


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        library = os.environ.get("VORMIK_LIBRARY")
        if library:
            target = os.path.join(self.build_lib, "vormik", "libvormik.so")
            self.mkpath(os.path.dirname(target))
            shutil.copyfile(library, target)


setup(cmdclass={"build_py": BuildWithLibrary})
