"""How quickly a run ends when its program is told to end: corvane-convert
converts FILES property lists of SIZE_MB megabytes (hard links to one file) to
binary with the real corvane-plutil, and gets SIGTERM DELAY seconds after the
first tool has started (mid-run: copies made, tools converting). Prints the time from the signal to the program's end beside the time
the whole run takes undisturbed (same files, same machine, one after the
other), and checks that neither the run's folder nor a tool process is left.

usage: stop_time.py BIN_DIR [FILES [SIZE_MB [DELAY]]]
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

bin_dir = sys.argv[1]
files = int(sys.argv[2]) if len(sys.argv) > 2 else 24
size_mb = float(sys.argv[3]) if len(sys.argv) > 3 else 30
delay = float(sys.argv[4]) if len(sys.argv) > 4 else 0.5
here = os.path.dirname(os.path.abspath(__file__))

work = tempfile.mkdtemp(prefix='stop-time-')
try:
    source = os.path.join(work, 'source.plist')
    subprocess.run([sys.executable, os.path.join(here, 'generate_large.py'), source, str(size_mb)], check=True)
    inputs = []
    for i in range(files):
        path = os.path.join(work, 'in', 'file%02d.plist' % i)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.link(source, path)
        inputs.append(path)
    # A tool of its own name, so that its processes can be told from others'.
    tool = os.path.join(work, 'stop-time-plutil')
    shutil.copy(os.path.join(bin_dir, 'corvane-plutil'), tool)
    jobs = os.path.join(work, 'jobs')
    os.mkdir(jobs)
    env = dict(os.environ, TMPDIR=jobs, CORVANE_PLUTIL=tool)

    def command(out):
        return [os.path.join(bin_dir, 'corvane-convert'), '--to', 'binary1', '--out', os.path.join(work, out)] + inputs

    def tools_running():
        count = 0
        for pid in os.listdir('/proc'):
            try:
                if pid.isdigit() and os.readlink('/proc/%s/exe' % pid) == tool:
                    count += 1
            except OSError:
                pass
        return count

    start = time.monotonic()
    subprocess.run(command('whole'), env=env, stdout=subprocess.DEVNULL, check=True)
    whole = time.monotonic() - start

    process = subprocess.Popen(command('stopped'), env=env, stdout=subprocess.DEVNULL)
    while tools_running() == 0 and process.poll() is None:
        time.sleep(0.05)
    time.sleep(delay)
    running_at_signal = tools_running()
    signalled = time.monotonic()
    process.send_signal(signal.SIGTERM)
    status = process.wait()
    ended = time.monotonic() - signalled
    time.sleep(0.2)
    print('files %d x %.0f MB: whole run %.2f s; SIGTERM %.1f s into converting (%d tools running) -> ended in %.3f s '
          '(%.1f%% of the whole run), status %d, left in TMPDIR: %d, tool processes left: %d'
          % (files, size_mb, whole, delay, running_at_signal, ended, 100 * ended / whole, status,
             len(os.listdir(jobs)), tools_running()))
finally:
    shutil.rmtree(work, ignore_errors=True)
