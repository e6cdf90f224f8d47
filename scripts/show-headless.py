#!/usr/bin/python3
"""Runs the modeler on a virtual X display of its own, saves one picture of its two windows
side by side once both are drawn, and keeps it running until interrupted."""
import os
import signal
import sys

sys.path.insert(0, __file__.rsplit("/", 2)[0] + "/tests/gui")
from modeler_driver import Modeler  # noqa: E402


def main():
    program, screenshot = sys.argv[1], sys.argv[2]
    with Modeler(program, os.getcwd(), capture_stderr=False) as modeler:
        modeler.screenshot_both(screenshot)
        print(f"Screenshot of both windows written to {screenshot}; Ctrl+C ends the modeler.")
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        try:
            modeler.process.wait()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
