#!/usr/bin/python3
"""Independent Modbus TCP client for the io tests (127.0.0.1 only).

  mbclient.py raw PORT EXPECT HEX [HEX ...]
      sends each HEX string as one segment (several requests may share one), then prints every
      response frame (split by its MBAP length) as hex, one per line, until EXPECT frames came
      or 2 s passed without any; "closed" when the server closed the connection.
  mbclient.py parallel PORT N
      N clients connect, then each sends one read of registers 50..51 with its own transaction
      id, all before any answer is read; prints "i hex" per client.
  mbclient.py pymodbus-read PORT ADDR COUNT     -> "values v1 v2 ..." or "exception CODE"
  mbclient.py pymodbus-write PORT ADDR V [V...] -> "ok ADDR COUNT" or "exception CODE"
"""
import select
import socket
import sys
import time

HOST = "127.0.0.1"


def read_frames(sock, expect, quiet=2.0):
    buf = b""
    frames = []
    closed = False
    deadline = time.monotonic() + quiet
    while len(frames) < expect and time.monotonic() < deadline:
        r, _, _ = select.select([sock], [], [], max(0.0, deadline - time.monotonic()))
        if not r:
            break
        try:
            chunk = sock.recv(4096)
        except ConnectionResetError:
            chunk = b""
        if not chunk:
            closed = True
            break
        buf += chunk
        deadline = time.monotonic() + quiet
        while len(buf) >= 6:
            total = 6 + int.from_bytes(buf[4:6], "big")
            if len(buf) < total:
                break
            frames.append(buf[:total])
            buf = buf[total:]
    return frames, closed


def raw(port, expect, segments):
    with socket.create_connection((HOST, port), timeout=5) as s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for seg in segments:
            s.sendall(bytes.fromhex(seg))
            time.sleep(0.05)
        frames, closed = read_frames(s, expect)
        for f in frames:
            print(f.hex())
        if closed:
            print("closed")


def parallel(port, n):
    socks = [socket.create_connection((HOST, port), timeout=5) for _ in range(n)]
    for i, s in enumerate(socks):
        tid = 0x100 + i
        s.sendall(tid.to_bytes(2, "big") + bytes.fromhex("000000060103003200" "02"))
    for i, s in enumerate(socks):
        frames, _ = read_frames(s, 1)
        print(i, frames[0].hex() if frames else "none")
        s.close()


def pymodbus_client(port):
    from pymodbus.client import ModbusTcpClient
    c = ModbusTcpClient(HOST, port=port, timeout=3, retries=0)
    if not c.connect():
        print("no connection")
        sys.exit(1)
    return c


def pymodbus_read(port, addr, count):
    c = pymodbus_client(port)
    rr = c.read_holding_registers(addr, count, slave=1)
    if rr.isError():
        print("exception", getattr(rr, "exception_code", "?"))
    else:
        print("values", *rr.registers)
    c.close()


def pymodbus_write(port, addr, values):
    c = pymodbus_client(port)
    rr = c.write_registers(addr, values, slave=1)
    if rr.isError():
        print("exception", getattr(rr, "exception_code", "?"))
    else:
        print("ok", rr.address, rr.count)
    c.close()


def main(argv):
    mode, port = argv[1], int(argv[2])
    if mode == "raw":
        raw(port, int(argv[3]), argv[4:])
    elif mode == "parallel":
        parallel(port, int(argv[3]))
    elif mode == "pymodbus-read":
        pymodbus_read(port, int(argv[3]), int(argv[4]))
    elif mode == "pymodbus-write":
        pymodbus_write(port, int(argv[3]), [int(v) for v in argv[4:]])
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main(sys.argv)
