"""What the mesh tests share: the programs they run (pencil-render, and the Khronos glTF
validator on Node), where ctest says they are, the checks of their files, and their folders."""
import json
import os
import shutil
import subprocess
import tempfile

PROGRAM = os.environ.get("PENCIL_RENDER", "../../build/pencil-render")
VALIDATOR = os.environ.get("GLTF_VALIDATOR", "../../.cache/gltf-validator")
GOLDEN = os.environ.get("GOLDEN_FOLDER", "../golden")
QUALITIES = ["high", "medium", "low", "poor"]
# No run of a program here takes more than this many seconds, or it is taken for hung.
DEADLINE = 120


def test_folder(test_class, prefix):
    """A folder of the test class's own, removed once its tests have run, however they end,
    unless KEEP_TEST_FILES asks for it to stay for a look at a failure."""
    folder = tempfile.mkdtemp(prefix=prefix)
    if not os.environ.get("KEEP_TEST_FILES"):
        test_class.addClassCleanup(shutil.rmtree, folder, ignore_errors=True)
    return folder


def run(args):
    done = subprocess.run(args, capture_output=True, text=True, timeout=DEADLINE,
                          stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise AssertionError(f"{args[0]} exited {done.returncode}: {done.stderr}")
    return done.stdout


def validate(files):
    """The validator's report of each file, in the order given."""
    lines = run(["node", os.path.join(os.path.dirname(__file__), "validate.js"), VALIDATOR]
                + files).splitlines()
    return [json.loads(line) for line in lines]


def assert_valid(test, files):
    """The validator reads every file, in order, with no error and no warning."""
    reports = validate(files)
    test.assertEqual([r["file"] for r in reports], files)
    for report in reports:
        with test.subTest(file=os.path.basename(report["file"])):
            test.assertEqual((report["errors"], report["warnings"]), (0, 0), report["messages"])


def farthest(a, b):
    """How far apart two lists of points lie, point for point, at the worst."""
    assert len(a) == len(b), (len(a), len(b))
    return max((max(abs(x - y) for x, y in zip(p, q)) for p, q in zip(a, b)), default=0)
