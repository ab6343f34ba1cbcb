"""Read by Python at start-up in the tests of the address-checked build that
load the build's libraries into Python (cmake/Sanitized.cmake puts this
folder on PYTHONPATH): the sanitizer's run-time was preloaded for this
process only; the programs the test starts (pspp, readstat, soffice, ...)
get an environment without it."""
import os

os.environ.pop("LD_PRELOAD", None)
