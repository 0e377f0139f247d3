#!/usr/bin/python3
"""Simulated survey receivers on pseudo-terminals.

Makes one pseudo-terminal per receiver (own boat on COM7, echo sounder on COM8, extra boats on
COM9 and COM10), links each as ports/COMn in the given settings folder, optionally writes a
ready settings file there, and feeds a survey: the own boat running lines at 10 Hz (GGA, RMC,
VTG, HDT) with RTK fix changes and outages, the sounder at 20 Hz (DPT), the extra boats at
10 Hz (GGA). Time runs `--speed` times faster than real time.

Used by the README's "try it" command and by the survey-day soak, which reads the list of
sent depths (--depth-log) to check that every one became a survey row once and in order.
"""
import argparse
import math
import os
import select
import signal
import sys
import time
import tty

ORIGIN_LAT = 41.0
ORIGIN_LON = 29.0
CENTRAL_MERIDIAN = 27  # UTM zone 35
METRES_PER_DEG_LAT = 111_132.0


def checksum(body: str) -> str:
    c = 0
    for ch in body.encode("ascii"):
        c ^= ch
    return "$%s*%02X" % (body, c)


def dm(value: float, deg_width: int) -> str:
    a = abs(value)
    d = int(a)
    m = (a - d) * 60.0
    return "%0*d%010.7f" % (deg_width, d, m)


def hms(t: float) -> str:
    s = t % 86400.0
    h = int(s // 3600)
    m = int((s % 3600) // 60)
    sec = s - h * 3600 - m * 60
    return "%02d%02d%05.2f" % (h, m, sec)


def gga(t: float, lat: float, lon: float, quality: int, height: float) -> str:
    body = "GPGGA,%s,%s,%s,%s,%s,%d,14,0.7,%.3f,M,36.500,M,%s,%s" % (
        hms(t), dm(lat, 2), "N" if lat >= 0 else "S", dm(lon, 3), "E" if lon >= 0 else "W",
        quality, height, "1.0" if quality in (4, 5) else "", "0001" if quality in (4, 5) else "")
    return checksum(body)


def rmc(t: float, lat: float, lon: float, knots: float, course: float) -> str:
    body = "GPRMC,%s,A,%s,%s,%s,%s,%.2f,%.1f,121226,,,R" % (
        hms(t), dm(lat, 2), "N" if lat >= 0 else "S", dm(lon, 3), "E" if lon >= 0 else "W",
        knots, course)
    return checksum(body)


def vtg(knots: float, course: float) -> str:
    return checksum("GPVTG,%.1f,T,,M,%.2f,N,%.2f,K,R" % (course, knots, knots * 1.852))


def hdt(heading: float) -> str:
    return checksum("GPHDT,%.2f,T" % heading)


class Boat:
    """A boat running parallel lines 400 m long, 20 m apart, at `speed` m/s."""

    def __init__(self, east_offset: float, north_offset: float, speed: float):
        self.e0 = east_offset
        self.n0 = north_offset
        self.speed = speed

    def at(self, t: float):
        length = 400.0
        turn = 20.0
        leg_time = length / self.speed
        turn_time = turn / self.speed
        period = leg_time + turn_time
        k = int(t // period)
        u = t - k * period
        direction = 1 if k % 2 == 0 else -1
        if u < leg_time:
            along = u * self.speed
            north = along if direction > 0 else length - along
            east = k * turn
            heading = 0.0 if direction > 0 else 180.0
        else:
            north = length if direction > 0 else 0.0
            east = k * turn + (u - leg_time) * self.speed
            heading = 90.0
        east = (east % 4000.0) + self.e0
        north += self.n0
        lat = ORIGIN_LAT + north / METRES_PER_DEG_LAT
        lon = ORIGIN_LON + east / (METRES_PER_DEG_LAT * math.cos(math.radians(ORIGIN_LAT)))
        return lat, lon, heading


def own_quality(t: float) -> int:
    """RTK fixed most of the time, float for 20 s every 5 minutes, single for 10 s every 17."""
    if t % 300.0 < 20.0:
        return 5
    if t % 1020.0 < 10.0:
        return 1
    return 4


def own_outage(t: float, outage_every: float, outage_after: float = 30.0) -> bool:
    """The receiver goes silent for 5 s every `outage_every` seconds of data (0: never), the
    first time after `outage_after` seconds."""
    return outage_every > 0 and t > outage_after and (t % outage_every) < 5.0


SETTINGS = """[GPS1 COMUNICATION SETTINGS]
Port No        =COM7
Baud Rate      =115200
{port_fields}
[SENSOR COMUNICATION SETTINGS]
Sensor Enabled     =1
Port No         =COM8
Baud Rate      =115200
{port_fields}
cSBESMessage=NMEA DPT
eSBESFormat=%*6s,%lf
[GEODETIC_PARAMETERS]
SemiMajorAxis=6378137.0
InverseFlattening=0.0033528106647474
Scale_PPM=0
X_Rotation=0
Y_Rotation=0
Z_Rotation=0
X_Shift=0
Y_Shift=0
Z_Shift=0
Central_Meridian={cm}
Reference_Latitude=0
Scale_Factor=0.9996
False_Easting=500000
False_Northing=0
[NAVIGATION_SETTINGS]
edDepthAlert=1
BackgroundColor=16777215
[ECHOSOUNDER_OFFSETS]
Offset A=0.45
Offset B=2.45
Offset C=2.0
SV=1500
Tide Height=0
Surveyor=Try-out
SurveyBoat=Simulated boat
SurveyLocation=Harbour
[MULTI_VESSEL]
Count={count}
{vessels}{ntrip}"""

PORT_FIELDS = """Data Width     =8
Stop Bits      =1
Parity         =None
Priority       =Normal
Delay          =5
NMEA LOG       =True
Log Time       =False
Enable DTR     =True
Enable RTS     =True"""


def settings_text(extra: int, ntrip_port: int) -> str:
    vessels = ""
    for i in range(extra):
        vessels += ("[GPS%d]\nEnabled=1\nName=Boat %d\nPort=COM%d\nBaudRate=115200\nColor=%d\n"
                    % (i + 2, i + 2, 9 + i, [255, 16711680][i % 2]))
    ntrip = ""
    if ntrip_port:
        ntrip = ("[NTRIP]\nServer=127.0.0.1\nPort=%d\nUsername=user\nPassword=secret\n"
                 "MountPoint=MNT\nAutoConnect=1\n" % ntrip_port)
    return SETTINGS.format(port_fields=PORT_FIELDS, cm=CENTRAL_MERIDIAN, count=extra,
                           vessels=vessels, ntrip=ntrip)


class Port:
    def __init__(self, folder: str, number: int):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        os.set_blocking(self.master, False)
        self.link = os.path.join(folder, "COM%d" % number)
        if os.path.lexists(self.link):
            os.unlink(self.link)
        os.symlink(os.ttyname(self.slave), self.link)
        self.received = 0
        self.dropped = 0

    def drain(self):
        """Reads what the program sent to the receiver (corrections) and counts it."""
        while True:
            try:
                data = os.read(self.master, 65536)
            except (BlockingIOError, OSError):
                return
            if not data:
                return
            self.received += len(data)

    def write(self, text: str, lossless: bool) -> bool:
        data = text.encode("ascii")
        while data:
            try:
                n = os.write(self.master, data)
                data = data[n:]
            except BlockingIOError:
                if not lossless:
                    self.dropped += 1
                    return False
                self.drain()
                select.select([], [self.master], [], 0.05)
        return True

    def unplug(self):
        try:
            os.unlink(self.link)
        except OSError:
            pass


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--config", required=True, help="settings folder root (used as XDG_CONFIG_HOME)")
    p.add_argument("--write-settings", action="store_true", help="write a ready NorvikVS.ini (refuses to replace one)")
    p.add_argument("--speed", type=float, default=1.0, help="data seconds per wall second")
    p.add_argument("--hours", type=float, default=0.0, help="hours of data to feed (0: until interrupted)")
    p.add_argument("--extra", type=int, default=2, choices=[0, 1, 2], help="extra boats")
    p.add_argument("--ntrip-port", type=int, default=0, help="a local caster's port for the settings file")
    p.add_argument("--outage-every", type=float, default=600.0, help="seconds of data between 5 s outages")
    p.add_argument("--wait-go", action="store_true", help="wait for a line on standard input before feeding")
    p.add_argument("--lossless", action="store_true", help="wait when a port's buffer is full instead of dropping")
    p.add_argument("--outage-after", type=float, default=30.0, help="seconds of data before outages may begin")
    p.add_argument("--depth-log", help="file that receives every sent depth, one a line")
    p.add_argument("--timing-log", help="file that receives, in sending order, 'G <ms> <own GGA>' and "
                   "'D <ms> <depth>' lines; ms: the monotonic clock just before the write")
    args = p.parse_args()

    folder = os.path.join(args.config, "Norvik", "NVS")
    ports_folder = os.path.join(folder, "ports")
    os.makedirs(ports_folder, exist_ok=True)
    if args.write_settings:
        ini = os.path.join(folder, "NorvikVS.ini")
        if os.path.exists(ini):
            print("settings file %s exists; not replaced" % ini, file=sys.stderr)
            return 2
        with open(ini, "w", encoding="utf-8") as f:
            f.write(settings_text(args.extra, args.ntrip_port).replace("\n", "\r\n"))

    own = Port(ports_folder, 7)
    sounder = Port(ports_folder, 8)
    extras = [Port(ports_folder, 9 + i) for i in range(args.extra)]
    stop = {"now": False}
    signal.signal(signal.SIGTERM, lambda *_: stop.update(now=True))
    signal.signal(signal.SIGINT, lambda *_: stop.update(now=True))
    print("READY", flush=True)
    if args.wait_go:
        sys.stdin.readline()

    depth_log = open(args.depth_log, "w", encoding="ascii") if args.depth_log else None
    timing_log = open(args.timing_log, "w", encoding="ascii") if args.timing_log else None
    own_boat = Boat(0.0, 0.0, 2.5)
    extra_boats = [Boat(60.0 * (i + 1), 30.0 * (i + 1), 2.0) for i in range(args.extra)]
    start_utc = 8 * 3600.0  # 08:00:00 UTC
    end = args.hours * 3600.0 if args.hours > 0 else float("inf")
    wall0 = time.monotonic()
    step = 0  # 50 ms steps of data time
    sent_depths = 0
    fixes = 0
    while not stop["now"]:
        t = step * 0.05
        if t >= end:
            break
        due = wall0 + t / args.speed
        now = time.monotonic()
        if due > now:
            time.sleep(due - now)
        for port in [own, sounder] + extras:
            port.drain()
        if step % 2 == 0:  # 10 Hz
            if not own_outage(t, args.outage_every, args.outage_after):
                lat, lon, heading = own_boat.at(t)
                q = own_quality(t)
                knots = own_boat.speed / 0.514444
                sentence = gga(start_utc + t, lat, lon, q, 12.0 + 0.01 * math.sin(t / 30.0))
                text = sentence + "\r\n" + rmc(start_utc + t, lat, lon, knots, heading) + "\r\n"
                if step % 10 == 0:
                    text += vtg(knots, heading) + "\r\n" + hdt(heading) + "\r\n"
                if timing_log:
                    timing_log.write("G %.3f %s\n" % (time.monotonic() * 1000.0, sentence))
                own.write(text, args.lossless)
                fixes += 1
            for boat, port in zip(extra_boats, extras):
                lat, lon, _ = boat.at(t)
                port.write(gga(start_utc + t, lat, lon, 4, 11.0) + "\r\n", args.lossless)
        # 20 Hz sounder: depths walk between 5 and 25 m; each value is unique within 20,000
        # soundings so the soak can tell a doubled or reordered row.
        depth = 5.0 + (sent_depths % 20000) * 0.001
        if timing_log:
            timing_log.write("D %.3f %.3f\n" % (time.monotonic() * 1000.0, depth))
        if sounder.write(checksum("SDDPT,%.3f,0.5" % depth) + "\r\n", args.lossless):
            if depth_log:
                depth_log.write("%.3f\n" % depth)
            sent_depths += 1
        step += 1
    if depth_log:
        depth_log.close()
    if timing_log:
        timing_log.close()
    for port in [own, sounder] + extras:
        port.drain()
    print("DONE fixes=%d depths=%d corrections_received=%d dropped=%d" % (
        fixes, sent_depths, own.received, sum(pt.dropped for pt in [own, sounder] + extras)), flush=True)
    if args.wait_go:
        sys.stdin.readline()  # keep the ports until the reader has stopped
        # What reached the receiver up to the reader's stop, all of it.
        own.drain()
        print("FINAL corrections_received=%d" % own.received, flush=True)
    for port in [own, sounder] + extras:
        port.unplug()
    return 0


if __name__ == "__main__":
    sys.exit(main())
