#!/usr/bin/env python3
"""Matches the soak's GUI stalls with what the kernel saw of every processor meanwhile.

Record the whole machine while a soak runs (the soak prints where its time 0 is on the
monotonic clock and which thread is the GUI thread; start perf once that line is out):

    perf record -k CLOCK_MONOTONIC -F 1000 -e cpu-clock -e sched:sched_switch -a -o soak.perf
    scripts/soak-holes.py soak.perf soak.log

For each stall the soak failed on it prints the GUI thread's switches in and out in the gap
and every processor that took no sample at all for over 25 ms in it. At 1000 samples a
second a processor that runs anything, even the idle task, is sampled every millisecond, so
such a hole is time the processor itself did not run: a virtual machine's processor that
its host did not schedule. A GUI thread last seen on such a processor was held up by the
host, however the kernel counted that time (as running, or not at all).
"""
import re
import subprocess
import sys


def main():
    perf, log = sys.argv[1], sys.argv[2]
    text = open(log).read()
    m = re.search(r'time 0 is ([0-9.]+) s on the monotonic clock; GUI thread (\d+)', text)
    if not m:
        sys.exit('no time 0 line in ' + log)
    t0, gui = float(m.group(1)), m.group(2)
    stalls = [(float(gap), float(start), rest) for gap, start, rest in
              re.findall(r'^GUI stall of ([0-9.]+) ms at ([0-9.]+) ms, ([^\n]*)', text, re.M)]
    out = subprocess.run(['perf', 'script', '-i', perf, '-F', 'cpu,tid,time,event,trace'],
                         capture_output=True, text=True).stdout
    samples = {}  # processor -> [(ms, tid)]
    switches = []  # (ms, 'in' / 'out <state>', processor)
    for line in out.splitlines():
        m = re.match(r'\s*(\d+)\s+\[(\d+)\]\s+([0-9.]+):\s+(\S+):\s*(.*)', line)
        if not m:
            continue
        tid, cpu, t, event, rest = m.groups()
        cpu, t = int(cpu), (float(t) - t0) * 1000
        if event == 'cpu-clock':
            samples.setdefault(cpu, []).append((t, tid))
        elif event.startswith('sched:sched_switch'):
            s = re.search(r'prev_pid=(\d+) prev_prio=\d+ prev_state=(\S+) ==> .* next_pid=(\d+)', rest)
            if s and s.group(1) == gui:
                switches.append((t, 'out ' + s.group(2), cpu))
            if s and s.group(3) == gui:
                switches.append((t, 'in', cpu))
    for gap, start, rest in stalls:
        end = start + gap
        print('stall of %.0f ms from %.0f to %.0f ms: %s' % (gap, start, end, rest[:200]))
        for t, what, cpu in switches:
            if start - 15 <= t <= end + 3:
                print('   %.1f ms GUI thread %s on cpu%d' % (t, what, cpu))
        for cpu in sorted(samples):
            s = samples[cpu]
            for (a, ta), (b, tb) in zip(s, s[1:]):
                if b - a > 25 and a < end and b > start:
                    print('   cpu%d ran nothing from %.1f to %.1f ms (%.0f ms); last thread %s, next %s%s'
                          % (cpu, a, b, b - a, ta, tb, ' (the GUI thread)' if gui in (ta, tb) else ''))


if __name__ == '__main__':
    main()
