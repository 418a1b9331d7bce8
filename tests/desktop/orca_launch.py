"""Runs Debian's Orca (or another Orca script given as PROGRAM) with its debug log written line by
line: Orca opens the log block-buffered, so what it said would reach the file only kilobytes later.

    python3 orca_launch.py LOG PROGRAM [orca arguments...]

orca_reader.py starts this inside a PID namespace of its own.
"""
import builtins
import runpy
import sys

log, program = sys.argv[1:3]
plain_open = builtins.open


def open_log_by_lines(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return plain_open(file, mode, 1, encoding="utf-8")
    return plain_open(file, mode, *args, **kwargs)


builtins.open = open_log_by_lines
sys.argv = ["orca", *sys.argv[3:], "--debug-file", log]
runpy.run_path(program, run_name="__main__")
