#!/usr/bin/python3
"""Start-up to first complete picture: the time from starting a program until its GL window
shows its first picture on the virtual display: for the modeler, the yellow figure in the
model window; for a minimal FLTK GL window, its grey clear. Both windows open at the top
left of the screen, which is read every millisecond. Median of several starts.

    bench/startup.py MODELER MINIMAL [STARTS]"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui"))
from modeler_driver import VirtualDisplay  # noqa: E402
from Xlib import X, display as xdisplay  # noqa: E402


def yellow_figure(pixels):
    # Pixels come as blue, green, red, pad.
    return any(pixels[i + 2] > 150 and pixels[i + 1] > 120 and pixels[i] < 80
               for i in range(0, len(pixels), 4))


def grey_clear(pixels):
    return all(abs(pixels[i] - 127) < 3 and abs(pixels[i + 2] - 127) < 3
               for i in range(0, len(pixels), 4))


def first_picture_seconds(program, x, name, box, shown):
    root = x.screen().root
    started = time.perf_counter()
    process = subprocess.Popen([program], env=dict(os.environ, DISPLAY=name),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.perf_counter() - started < 30:
            pixels = root.get_image(*box, X.ZPixmap, 0xffffffff).data
            if shown(pixels):
                return time.perf_counter() - started
            time.sleep(0.001)
        raise TimeoutError(program)
    finally:
        process.kill()
        process.wait()
        time.sleep(0.2)


def main():
    modeler, minimal = sys.argv[1], sys.argv[2]
    starts = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    server = VirtualDisplay()
    try:
        x = xdisplay.Display(server.name)
        programs = (("modeler", modeler, (150, 20, 40, 100), yellow_figure),
                    ("minimal GL window", minimal, (168, 146, 4, 4), grey_clear))
        medians = {}
        for label, program, box, shown in programs:
            times = [first_picture_seconds(program, x, server.name, box, shown)
                     for _ in range(starts)]
            medians[label] = statistics.median(times)
            print(f"startup: {label}: {1000 * medians[label]:.1f} ms to the first picture "
                  f"(median of {starts})")
        print(f"startup: ratio {medians['modeler'] / medians['minimal GL window']:.2f}")
    finally:
        server.close()


if __name__ == "__main__":
    main()
