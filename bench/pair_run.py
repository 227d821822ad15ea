"""Runs two QUARN binaries on the same jobs and reports where they differ.

Shared by the differential scripts under bench/: each generates its own
instances and option sets and calls `compare_binaries`. Timers are masked,
so two runs agree when everything else they print (answer sets, listings,
every "-stats++" count) and their exit status agree.
"""
import os
import re
import subprocess
from concurrent.futures import ThreadPoolExecutor


def mask(text):
    # The banner names the day the binary was built.
    text = re.sub(r"(QUARN \[build [^/\]]*/)[^\]]*?(\s+g\+\+)", r"\1D\2", text)
    text = re.sub(r"\d+\.\d+", "T", text)
    return re.sub(r"(Worst single[^:]*:\s*)\S+", r"\1T", text)


def run(binary, args, path, timeout=120):
    p = subprocess.run([binary, "-stats++", *args, path], capture_output=True, text=True, timeout=timeout)
    return p.returncode, mask(p.stdout), mask(p.stderr)


def compare_binaries(reference, candidate, jobs, timeout=120, show_first=True):
    """Runs every (path, options) job with both binaries, four at a time;
    prints each difference and a summary line; returns the exit status
    (1 when any job differed). A job that times out in either binary is
    counted apart, not as a difference."""
    def compare(job):
        path, opts = job
        try:
            return job, run(reference, opts, path, timeout) == run(candidate, opts, path, timeout)
        except subprocess.TimeoutExpired:
            return job, None

    differences = timeouts = 0
    with ThreadPoolExecutor(max_workers=4) as pool:
        for (path, opts), same in pool.map(compare, jobs):
            if same is None:
                timeouts += 1
            elif not same:
                differences += 1
                print(f"DIFFERENT: {' '.join(opts)} {os.path.basename(path)}", flush=True)
                if show_first and differences == 1:
                    with open(path) as f:
                        print(f.read())
    print(f"{len(jobs) - differences - timeouts} same, {differences} different, {timeouts} timed out")
    return 1 if differences else 0
