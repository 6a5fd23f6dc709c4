#!/usr/bin/python3
"""A real Icecast server on 127.0.0.1 for tests, fed by the ffmpeg command with a tone.

As a context manager:

    with IcecastServer(title="First") as server:
        play(server.url)            # http://127.0.0.1:PORT/live.mp3
        server.set_title("Second")  # what listeners see as StreamTitle

The codec is MP3 unless chosen: "aac" (ADTS), "opus", "flac" (both in Ogg) from the ffmpeg
command with the title in the stream's comments, and "vorbis": Ogg Vorbis fed by this script
itself as a chain of two-second logical streams, each with the current title in its comments,
so that set_title changes the title the way an Ogg station does.

As a command line, for tests in other languages:

    icecast_server.py serve --info-file F [--title T] [--codec C] [--bitrate B] [--metaint N]
        [--port P]
        starts everything, writes {"port", "url", "admin_user", "admin_password",
        "source_password", "mount"} as JSON to F once the mount is live, and runs until
        killed (SIGTERM or SIGINT), then cleans up.
    icecast_server.py title --info-file F TEXT
        sets the title of the server described by F.

Icecast refuses to run as root, so when run as root its configuration drops to
nobody/nogroup, and its log and web folders are made writable for that user.
"""

import argparse
import base64
import json
import os
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

MOUNT = "/live.mp3"
START_TIMEOUT = 20.0

# codec: (mount, ffmpeg arguments of the encoder and the container, content type)
CODECS = {
    "mp3": ("/live.mp3", ["-c:a", "libmp3lame", "-f", "mp3"], "audio/mpeg"),
    "aac": ("/live.aac", ["-c:a", "aac", "-b:a", "96k", "-f", "adts"], "audio/aac"),
    "opus": ("/live.opus", ["-c:a", "libopus", "-b:a", "96k", "-f", "ogg"], "audio/ogg"),
    "flac": ("/live.flac", ["-c:a", "flac", "-f", "ogg"], "audio/ogg"),
    "vorbis": ("/live.ogg", ["-c:a", "libvorbis", "-b:a", "128k", "-f", "ogg"], "audio/ogg"),
}
SEGMENT_SECONDS = 2.0


def _ogg_crc_table():
    table = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) if r & 0x80000000 else (r << 1)
        table.append(r & 0xFFFFFFFF)
    return table


_OGG_CRC = _ogg_crc_table()


def ogg_with_serial(data, serial):
    """The Ogg pages of data with their stream serial number replaced (and checksums redone),
    so that one encoded file can follow itself in a chain as a new logical stream."""
    out = bytearray(data)
    pos = 0
    while pos + 27 <= len(out) and out[pos:pos + 4] == b"OggS":
        segments = out[pos + 26]
        size = 27 + segments + sum(out[pos + 27:pos + 27 + segments])
        out[pos + 14:pos + 18] = serial.to_bytes(4, "little")
        out[pos + 22:pos + 26] = b"\0\0\0\0"
        crc = 0
        for byte in out[pos:pos + size]:
            crc = ((crc << 8) & 0xFFFFFFFF) ^ _OGG_CRC[((crc >> 24) ^ byte) & 0xFF]
        out[pos + 22:pos + 26] = crc.to_bytes(4, "little")
        pos += size
    return bytes(out)


def _die_with_parent():
    """Asks Linux to end this process when its parent ends, so that a killed test leaves
    no server behind."""
    try:
        import ctypes
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def set_title(port, admin_user, admin_password, title, mount=MOUNT):
    """Sets the stream title through Icecast's admin call; True when Icecast accepted it."""
    query = urllib.parse.urlencode(
        {"mount": mount, "mode": "updinfo", "song": title, "charset": "UTF-8"})
    request = urllib.request.Request(f"http://127.0.0.1:{port}/admin/metadata?{query}")
    token = base64.b64encode(f"{admin_user}:{admin_password}".encode()).decode()
    request.add_header("Authorization", "Basic " + token)
    try:
        with urllib.request.urlopen(request, timeout=5) as response:
            return response.status == 200
    except (urllib.error.URLError, OSError):
        return False


class IcecastServer:
    def __init__(self, title=None, bitrate="128k", frequency=440, codec="mp3",
                 burst_size=65535, metadata_interval=None, port=None):
        """burst_size: bytes a new listener gets at once (it then lags the source by as
        much, and hears a new title that much later); metadata_interval: bytes between the
        title blocks (Icecast's default: 16000); port: listen there (a restart), not on a
        free port."""
        self.codec = codec
        self.mount, self.encoder, self.content_type = CODECS[codec]
        self.title = title
        self.burst_size = burst_size
        self.metadata_interval = metadata_interval
        self.fixed_port = port
        self.bitrate = bitrate
        self.frequency = frequency
        self.port = None
        self.admin_user = "admin"
        self.admin_password = secrets.token_hex(8)
        self.source_password = secrets.token_hex(8)
        self.folder = None
        self.icecast = None
        self.source = None
        self.feeder = None
        self.feeding = False
        self.segments = {}

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}{self.mount}"

    def info(self):
        return {
            "port": self.port,
            "url": self.url,
            "mount": self.mount,
            "admin_user": self.admin_user,
            "admin_password": self.admin_password,
            "source_password": self.source_password,
        }

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _write_config(self):
        log_dir = os.path.join(self.folder, "log")
        web_dir = os.path.join(self.folder, "web")
        os.makedirs(log_dir)
        if os.path.isdir("/usr/share/icecast2/web"):
            shutil.copytree("/usr/share/icecast2/web", web_dir)
        else:
            os.makedirs(web_dir)
        for path in (self.folder, log_dir, web_dir):
            os.chmod(path, 0o777)
        admin_dir = "/usr/share/icecast2/admin"
        owner = ""
        if os.geteuid() == 0:
            owner = ("<changeowner><user>nobody</user><group>nogroup</group>"
                     "</changeowner>")
        interval = ""
        if self.metadata_interval:
            interval = f"<mp3-metadata-interval>{self.metadata_interval}</mp3-metadata-interval>"
        config = f"""<icecast>
  <location>test</location>
  <admin>test@127.0.0.1</admin>
  <limits>
    <clients>50</clients>
    <sources>4</sources>
    <queue-size>524288</queue-size>
    <client-timeout>30</client-timeout>
    <header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout>
    <burst-on-connect>1</burst-on-connect>
    <burst-size>{self.burst_size}</burst-size>
  </limits>
  <authentication>
    <source-password>{self.source_password}</source-password>
    <relay-password>{secrets.token_hex(8)}</relay-password>
    <admin-user>{self.admin_user}</admin-user>
    <admin-password>{self.admin_password}</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket>
    <port>{self.port}</port>
    <bind-address>127.0.0.1</bind-address>
  </listen-socket>
  <mount>
    <mount-name>{self.mount}</mount-name>
    <charset>UTF-8</charset>
    {interval}
  </mount>
  <fileserve>1</fileserve>
  <paths>
    <basedir>{self.folder}</basedir>
    <logdir>{log_dir}</logdir>
    <webroot>{web_dir}</webroot>
    <adminroot>{admin_dir}</adminroot>
  </paths>
  <logging>
    <accesslog>access.log</accesslog>
    <errorlog>error.log</errorlog>
    <loglevel>2</loglevel>
  </logging>
  <security>
    <chroot>0</chroot>
    {owner}
  </security>
</icecast>
"""
        path = os.path.join(self.folder, "icecast.xml")
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(config)
        os.chmod(path, 0o644)
        return path

    def _wait_for_port(self, deadline):
        while time.monotonic() < deadline:
            if self.icecast.poll() is not None:
                raise RuntimeError("icecast2 exited at start-up")
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.5):
                    return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("icecast2 did not start listening")

    def _mount_is_live(self):
        try:
            with urllib.request.urlopen(self.url, timeout=2) as response:
                return response.status == 200 and len(response.read(1024)) > 0
        except (urllib.error.URLError, OSError):
            return False

    def start(self):
        self.folder = tempfile.mkdtemp(prefix="volnar-icecast-")
        self.port = self.fixed_port or free_port()
        config = self._write_config()
        self.icecast = subprocess.Popen(
            ["icecast2", "-c", config], stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        deadline = time.monotonic() + START_TIMEOUT
        self._wait_for_port(deadline)
        if self.codec == "vorbis":
            self._start_feeder()
        else:
            target = (f"icecast://source:{self.source_password}@127.0.0.1:{self.port}"
                      f"{self.mount}")
            metadata = ["-metadata", f"title={self.title}"] if self.title else []
            self.source = subprocess.Popen(
                ["ffmpeg", "-nostdin", "-v", "error", "-re",
                 "-f", "lavfi", "-i", f"sine=frequency={self.frequency}:sample_rate=44100",
                 "-ac", "2", "-b:a", self.bitrate] + self.encoder + metadata +
                ["-content_type", self.content_type, target],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=_die_with_parent)
        while time.monotonic() < deadline:
            if not self.source_alive():
                raise RuntimeError("the source exited")
            if self._mount_is_live():
                break
            time.sleep(0.2)
        else:
            raise RuntimeError("the mount did not go live")
        if self.codec == "mp3" and self.title is not None and not self.set_title(self.title):
            raise RuntimeError("icecast refused the title")

    def source_alive(self):
        if self.feeder is not None:
            return self.feeder.is_alive()
        return self.source is not None and self.source.poll() is None

    def set_title(self, title):
        self.title = title
        if self.codec != "mp3":
            return self.codec == "vorbis"  # the next logical stream carries it
        return set_title(self.port, self.admin_user, self.admin_password, title,
                         self.mount)

    def _segment(self, title):
        """Two seconds of the tone as one Ogg Vorbis file whose comments name the title."""
        if title not in self.segments:
            path = os.path.join(self.folder, f"segment{len(self.segments)}.ogg")
            subprocess.run(
                ["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                 f"sine=frequency={self.frequency}:sample_rate=44100:"
                 f"duration={SEGMENT_SECONDS}", "-ac", "2"] + self.encoder +
                ["-metadata", f"title={title or ''}", path], check=True)
            with open(path, "rb") as handle:
                self.segments[title] = handle.read()
        return self.segments[title]

    def _start_feeder(self):
        import threading
        self._segment(self.title)
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=5)
        auth = base64.b64encode(f"source:{self.source_password}".encode()).decode()
        sock.sendall((f"PUT {self.mount} HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\n"
                      f"Authorization: Basic {auth}\r\nContent-Type: {self.content_type}\r\n"
                      "Ice-Public: 0\r\n\r\n").encode())
        answer = sock.recv(1024)
        if b" 200 " not in answer.split(b"\r\n")[0]:
            sock.close()
            raise RuntimeError(f"icecast refused the source: {answer[:80]!r}")
        self.feeding = True

        def feed():
            serial, start, sent_seconds = 1, time.monotonic(), 0.0
            try:
                while self.feeding:
                    data = ogg_with_serial(self._segment(self.title), serial)
                    serial += 1
                    parts = 10
                    for k in range(parts):
                        # Real time, ahead by half a second like a source's buffer.
                        due = start + sent_seconds - 0.5
                        delay = due - time.monotonic()
                        if delay > 0:
                            time.sleep(delay)
                        if not self.feeding:
                            break
                        sock.sendall(data[k * len(data) // parts:(k + 1) * len(data) // parts])
                        sent_seconds += SEGMENT_SECONDS / parts
            except OSError:
                pass
            finally:
                sock.close()

        self.feeder = threading.Thread(target=feed, daemon=True)
        self.feeder.start()

    def stop(self):
        self.feeding = False
        if self.feeder is not None:
            self.feeder.join(timeout=5)
            self.feeder = None
        for process in (self.source, self.icecast):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.source = None
        self.icecast = None
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None


def serve(info_file, title, codec="mp3", bitrate="128k", metaint=None, port=None):
    stopping = []

    def on_signal(signum, frame):
        stopping.append(signum)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    _die_with_parent()
    with IcecastServer(title=title, codec=codec, bitrate=bitrate,
                       metadata_interval=metaint, port=port) as server:
        info = server.info()
        control = None
        if codec == "vorbis":
            control = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            control.bind(("127.0.0.1", 0))
            control.listen(4)
            control.settimeout(0.2)
            info["feeder_port"] = control.getsockname()[1]
        temporary = info_file + ".part"
        with open(temporary, "w", encoding="utf-8") as handle:
            json.dump(info, handle)
        os.replace(temporary, info_file)
        while not stopping:
            if server.icecast.poll() is not None or not server.source_alive():
                return 1
            if control is None:
                time.sleep(0.2)
                continue
            try:
                connection, _ = control.accept()
            except OSError:
                continue
            with connection:
                connection.settimeout(5)
                line = connection.makefile("rb").readline().decode().rstrip("\n")
                server.set_title(line)
                connection.sendall(b"ok\n")
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    serve_parser = commands.add_parser("serve", help="run a server until killed")
    serve_parser.add_argument("--info-file", required=True)
    serve_parser.add_argument("--title")
    serve_parser.add_argument("--codec", choices=sorted(CODECS), default="mp3")
    serve_parser.add_argument("--bitrate", default="128k")
    serve_parser.add_argument("--metaint", type=int)
    serve_parser.add_argument("--port", type=int, help="listen here (a restart), not on a free port")
    title_parser = commands.add_parser("title", help="set the stream title")
    title_parser.add_argument("--info-file", required=True)
    title_parser.add_argument("text")
    args = parser.parse_args(argv)
    if args.command == "serve":
        return serve(args.info_file, args.title, args.codec, args.bitrate, args.metaint,
                     args.port)
    with open(args.info_file, encoding="utf-8") as handle:
        info = json.load(handle)
    if "feeder_port" in info:
        # A chained Ogg source runs inside the serving process: it takes the title there.
        with socket.create_connection(("127.0.0.1", info["feeder_port"]), timeout=5) as sock:
            sock.sendall(args.text.encode() + b"\n")
            return 0 if sock.recv(16).startswith(b"ok") else 1
    ok = set_title(info["port"], info["admin_user"], info["admin_password"], args.text,
                   info.get("mount", MOUNT))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
