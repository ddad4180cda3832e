#!/usr/bin/python3
"""A proxy in front of a local FTP server that cuts data connections short.

For Kestrix's FTP tests: the control connection is relayed line by line and
every passive-mode reply is rewritten so that the data connection runs
through the proxy as well. A data connection passes --cut-after bytes and
is then closed on the receiving side only, while the rest is read and
dropped, so that the sender sees a transfer that went well: the server
reports a download complete that the client got only part of, or stores
the part of an upload that it got and reports success.

Listens on 127.0.0.1 (a free port), prints "PORT <n>" once it is ready and
ends when its standard input closes. "drop" on standard input closes every
control connection at once, as a server that died would.
"""
import argparse
import asyncio
import re
import sys

PASV = re.compile(rb"^227 .*?(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)")
EPSV = re.compile(rb"^229 .*\(\|\|\|(\d+)\|\)")


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--upstream-port", type=int, required=True)
    p.add_argument("--cut-after", type=int, default=-1,
                   help="bytes a data connection passes before it is cut; -1 never")
    return p.parse_args()


def half_close(writer):
    try:
        if writer.can_write_eof():
            writer.write_eof()
        else:
            writer.close()
    except (ConnectionError, OSError, RuntimeError):
        pass


async def pipe(reader, writer, limit, before_eof=None, state=None):
    """Copies until EOF; past limit bytes the writer's side ends and the rest
    is dropped. Returns whether it cut. before_eof is awaited before an
    uncut EOF is passed on."""
    passed = 0
    cut = False
    try:
        while True:
            chunk = await reader.read(65536)
            if not chunk:
                break
            if cut:
                continue
            if limit >= 0 and passed + len(chunk) >= limit:
                chunk = chunk[: max(0, limit - passed)]
                cut = True
            passed += len(chunk)
            if chunk:
                writer.write(chunk)
                await writer.drain()
            if cut:
                if state is not None:
                    state["cut"] = True
                half_close(writer)
    except (ConnectionError, OSError):
        pass
    if not cut:
        if before_eof is not None:
            await before_eof()
        half_close(writer)
    return cut


async def data_pair(client_reader, client_writer, upstream_port, limit):
    try:
        up_reader, up_writer = await asyncio.open_connection("127.0.0.1", upstream_port)
    except OSError:
        client_writer.close()
        return
    # An upload that was cut: the server has ended, but the client must not
    # notice before it has sent everything.
    state = {}
    upload = asyncio.ensure_future(pipe(client_reader, up_writer, limit, state=state))

    async def after_upload():
        if state.get("cut"):
            await asyncio.shield(upload)

    await pipe(up_reader, client_writer, limit, after_upload)
    await upload
    client_writer.close()
    up_writer.close()


class Session:
    sessions = set()

    def __init__(self, args, reader, writer):
        self.args = args
        self.reader = reader
        self.writer = writer
        self.up_writer = None

    async def open_data(self, upstream_port):
        server = await asyncio.start_server(
            lambda r, w: self.accept_data(server, r, w, upstream_port), "127.0.0.1", 0)
        return server, server.sockets[0].getsockname()[1]

    def accept_data(self, server, reader, writer, upstream_port):
        server.close()
        return data_pair(reader, writer, upstream_port, self.args.cut_after)

    async def from_upstream(self, up_reader):
        try:
            while True:
                line = await up_reader.readline()
                if not line:
                    break
                m = PASV.match(line)
                if m:
                    port = int(m.group(5)) * 256 + int(m.group(6))
                    _, mine = await self.open_data(port)
                    line = b"227 Entering Passive Mode (127,0,0,1,%d,%d).\r\n" % (mine >> 8, mine & 255)
                else:
                    m = EPSV.match(line)
                    if m:
                        _, mine = await self.open_data(int(m.group(1)))
                        line = b"229 Entering Extended Passive Mode (|||%d|)\r\n" % mine
                self.writer.write(line)
                await self.writer.drain()
        except (ConnectionError, OSError):
            pass
        self.drop()

    async def run(self):
        Session.sessions.add(self)
        try:
            up_reader, self.up_writer = await asyncio.open_connection("127.0.0.1", self.args.upstream_port)
        except OSError:
            self.writer.close()
            Session.sessions.discard(self)
            return
        upstream = asyncio.ensure_future(self.from_upstream(up_reader))
        try:
            while True:
                line = await self.reader.readline()
                if not line:
                    break
                self.up_writer.write(line)
                await self.up_writer.drain()
        except (ConnectionError, OSError):
            pass
        self.drop()
        await upstream
        Session.sessions.discard(self)

    def drop(self):
        for w in (self.writer, self.up_writer):
            if w is not None and not w.is_closing():
                w.close()


async def main():
    args = parse_args()
    server = await asyncio.start_server(lambda r, w: Session(args, r, w).run(), "127.0.0.1", 0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    stdin = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(stdin), sys.stdin)
    while True:
        line = await stdin.readline()
        if not line:
            break
        if line.strip() == b"drop":
            for session in list(Session.sessions):
                session.drop()
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
