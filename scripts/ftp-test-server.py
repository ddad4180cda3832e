#!/usr/bin/python3
"""A local FTP server for Kestrix's FTP tests and benchmark (pyftpdlib).

Listens on 127.0.0.1 (a free port unless --port is given), prints
"PORT <n>" once it is ready and ends when its standard input closes, so
it never outlives the program that started it.
"""
import argparse
import hashlib
import os
import random
import sys
import threading
import time
import zlib

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--user", default="test")
    p.add_argument("--password", default="secret")
    p.add_argument("--hashes", default="", help="comma list of XSHA1, XMD5, XCRC")
    p.add_argument("--wrong-digest", action="store_true", help="hash replies name a wrong digest")
    p.add_argument("--dos", action="store_true", help="MS-DOS style LIST, no MLSD")
    p.add_argument("--no-mlsd", action="store_true", help="Unix style LIST only")
    p.add_argument("--evil", action="store_true", help="LIST adds names that climb out of the folder")
    p.add_argument("--masquerade", default=None, help="address named in PASV replies")
    p.add_argument("--throttle", type=int, default=0, help="bytes per second on data connections")
    p.add_argument("--tls", default=None, help="PEM file with certificate and key: explicit FTPS")
    p.add_argument("--refuse-rename-over", action="store_true",
                   help="RNTO onto an existing file is refused, as some servers do")
    p.add_argument("--drop-rate", type=float, default=0.0,
                   help="chance that a command or a data connection is cut off (fault soak)")
    p.add_argument("--seed", type=int, default=None, help="seed of the drops")
    p.add_argument("--log", default=None, help="file that receives every command line (PASS masked)")
    return p.parse_args()


def dos_line(path, name):
    st = os.stat(path)
    when = time.strftime("%m-%d-%y  %I:%M%p", time.localtime(st.st_mtime))
    size = "<DIR>         " if os.path.isdir(path) else "%14d" % st.st_size
    return "%s       %s %s\r\n" % (when, size, name)


def main():
    args = parse_args()
    hashes = [h for h in args.hashes.split(",") if h]

    base = FTPHandler
    if args.tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler

    class FS(AbstractedFS):
        def format_list(self, basedir, listing, ignore_err=True):
            if args.dos:
                for name in listing:
                    yield dos_line(os.path.join(basedir, name), name).encode("utf8")
                return
            for line in AbstractedFS.format_list(self, basedir, listing, ignore_err):
                yield line
            if args.evil:
                yield b"-rw-r--r--   1 owner    group           5 Jan 01 12:00 ../evil\r\n"
                yield b"-rw-r--r--   1 owner    group           5 Jan 01 12:00 sub/../../evil2\r\n"
                yield b"drwxr-xr-x   2 owner    group        4096 Jan 01 12:00 ..\r\n"

    class Handler(base):
        proto_cmds = dict(base.proto_cmds)
        if args.dos or args.no_mlsd or args.evil:
            proto_cmds.pop("MLSD", None)
            proto_cmds.pop("MLST", None)
        for h in hashes:
            proto_cmds[h] = dict(perm="r", auth=True, arg=True, help="Syntax: %s <SP> file-name" % h)

        def __init__(self, *a, **kw):
            base.__init__(self, *a, **kw)
            self._extra_feats = list(self._extra_feats) + hashes

        def _digest(self, cmd, path):
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError as err:
                self.respond("550 %s." % err.strerror)
                return
            if args.wrong_digest:
                data += b"!"
            if cmd == "XCRC":
                value = "%08X" % (zlib.crc32(data) & 0xFFFFFFFF)
            elif cmd == "XMD5":
                value = hashlib.md5(data).hexdigest()
            else:
                value = hashlib.sha1(data).hexdigest().upper()
            self.respond("250 %s" % value)

        def pre_process_command(self, line, cmd, arg):
            if command_log:
                shown = "PASS ******" if cmd == "PASS" else line
                command_log.write(shown + "\n")
                command_log.flush()
            if args.drop_rate > 0:
                chance = rng.random()
                if chance < args.drop_rate / 2:
                    self.close()  # cut off before the command runs
                    return
                if chance < args.drop_rate:
                    base.pre_process_command(self, line, cmd, arg)
                    self.close()  # after it ran: its reply may be lost
                    return
            base.pre_process_command(self, line, cmd, arg)

        def ftp_RNTO(self, path):
            if args.refuse_rename_over and os.path.isfile(path):
                self._rnfr = None
                self.respond("553 Cannot rename over an existing file.")
                return
            return base.ftp_RNTO(self, path)

        def ftp_XSHA1(self, path):
            self._digest("XSHA1", path)

        def ftp_XMD5(self, path):
            self._digest("XMD5", path)

        def ftp_XCRC(self, path):
            self._digest("XCRC", path)

    rng = random.Random(args.seed)
    command_log = open(args.log, "a") if args.log else None

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.abstracted_fs = FS
    Handler.banner = "Kestrix test server ready."
    Handler.auth_failed_timeout = 0.1
    Handler.permit_foreign_addresses = False
    if args.masquerade:
        Handler.masquerade_address = args.masquerade
    if args.throttle:
        class Throttled(ThrottledDTPHandler):
            read_limit = args.throttle
            write_limit = args.throttle
        Handler.dtp_handler = Throttled
    if args.drop_rate > 0:
        dtp_base = Handler.dtp_handler

        class Dropping(dtp_base):
            """Cuts some data connections off after a random number of bytes."""

            def __init__(self, *a, **kw):
                dtp_base.__init__(self, *a, **kw)
                self._drop_at = rng.randint(0, 64 * 1024) if rng.random() < args.drop_rate else None

            def _cut(self):
                self._resp = ("426 Connection cut off by the test server.", logger_info)
                self.close()

            def handle_read(self):
                dtp_base.handle_read(self)
                if self._drop_at is not None and self.tot_bytes_received >= self._drop_at and not self._closed:
                    self._cut()

            def send(self, data):
                if self._drop_at is not None and self.tot_bytes_sent >= self._drop_at:
                    self._cut()
                    return 0
                return dtp_base.send(self, data)

        Handler.dtp_handler = Dropping
        Handler.use_sendfile = False  # so that send() sees every chunk
    if args.tls:
        Handler.certfile = args.tls
        Handler.tls_control_required = True
        Handler.tls_data_required = True

    server = FTPServer(("127.0.0.1", args.port), Handler)
    server.max_cons = 64

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=False)


def logger_info(message):
    pass


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    main()
