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
  mbclient.py hold PORT BIND N WAIT
      N connections from the local address BIND (any 127.x.y.z), opened one after another, each
      reading registers 50..51 once ("open i answered|none|closed"); then, WAIT seconds later,
      each reads again in the order opened ("probe i answered|none|closed").
  mbclient.py flood PORT N PEERS [PERIOD]
      A well-behaved client on 127.0.0.1 reads registers 50..51 every PERIOD seconds (0.005)
      on one connection while N connections are opened one after another from 127.0.0.2 ..
      127.0.0.(PEERS + 1) in turn; each reads once, waits for its answer and then stays open
      without a word. The reader goes on for PERIOD + 0.2 s after the last one.
      Prints "key value" lines: attempted, answered, open_at_end, max_open_per_peer,
      good_reads, good_answered, good_worst_ms.
  mbclient.py write-from PORT BIND ADDR VALUE
      One function-16 write of VALUE to ADDR from the local address BIND (any 127.x.y.z):
      "ok" or "exception CODE".
  mbclient.py command-flood PORT BIND ADDR SECONDS
      From BIND, writes 1 to ADDR as fast as the answers come back, for SECONDS, on one
      connection. Prints "key value" lines: sent, ok, busy (exception 06), other.
"""
import select
import socket
import sys
import threading
import time

# A read of registers 50..51 after the transaction id.
READ_50_2 = bytes.fromhex("000000060103003200" "02")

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
        s.sendall(tid.to_bytes(2, "big") + READ_50_2)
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


def connect_from(bind, port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    s.settimeout(5)
    s.bind((bind, 0))
    s.connect((HOST, port))
    return s


def read_once(s, tid, quiet=1.0):
    """One read of registers 50..51: "answered", "none" (no answer in time) or "closed"."""
    try:
        s.sendall(tid.to_bytes(2, "big") + READ_50_2)
    except OSError:
        return "closed"
    frames, closed = read_frames(s, 1, quiet)
    if frames and frames[0][:2] == tid.to_bytes(2, "big") and frames[0][7] == 0x03:
        return "answered"
    return "closed" if closed else "none"


def hold(port, bind, n, wait):
    socks = []
    for i in range(n):
        s = connect_from(bind, port)
        socks.append(s)
        print("open", i, read_once(s, i + 1))
    time.sleep(wait)
    for i, s in enumerate(socks):
        print("probe", i, read_once(s, 0x100 + i))
        s.close()


def flood(port, n, peers, period):
    stop = threading.Event()
    good = {"reads": 0, "answered": 0, "worst": 0.0}

    def well_behaved():
        s = connect_from("127.0.0.1", port)
        tid = 0
        while not stop.is_set():
            tid = (tid + 1) & 0xFFFF
            t0 = time.monotonic()
            result = read_once(s, tid, quiet=2.0)
            good["reads"] += 1
            if result == "answered":
                good["answered"] += 1
                good["worst"] = max(good["worst"], time.monotonic() - t0)
            else:
                s.close()  # told below as a read not answered; carry on with a new connection
                s = connect_from("127.0.0.1", port)
            stop.wait(period)
        s.close()

    reader = threading.Thread(target=well_behaved)
    reader.start()
    time.sleep(0.1)
    socks = []
    answered = 0
    for i in range(n):
        peer = "127.0.0.%d" % (2 + i % peers)
        try:
            s = connect_from(peer, port)
        except OSError:
            continue
        socks.append((peer, s))
        if read_once(s, 0x1000 + i) == "answered":
            answered += 1
    time.sleep(period + 0.2)
    stop.set()
    reader.join()
    still_open = {}
    for peer, s in socks:
        if read_once(s, 0x7000, quiet=0.5) == "answered":
            still_open[peer] = still_open.get(peer, 0) + 1
        s.close()
    print("attempted", n)
    print("answered", answered)
    print("open_at_end", sum(still_open.values()))
    print("max_open_per_peer", max(still_open.values()) if still_open else 0)
    print("good_reads", good["reads"])
    print("good_answered", good["answered"])
    print("good_worst_ms", round(good["worst"] * 1000, 1))


def write_once(s, tid, addr, value):
    """One write of value to addr: "ok", "exception CODE", "none" or "closed"."""
    pdu = bytes([0x10]) + addr.to_bytes(2, "big") + (1).to_bytes(2, "big") + bytes([2]) + value.to_bytes(2, "big")
    frame = tid.to_bytes(2, "big") + b"\x00\x00" + (len(pdu) + 1).to_bytes(2, "big") + b"\x01" + pdu
    try:
        s.sendall(frame)
    except OSError:
        return "closed"
    frames, closed = read_frames(s, 1, 2.0)
    if not frames:
        return "closed" if closed else "none"
    f = frames[0]
    if f[:2] != tid.to_bytes(2, "big"):
        return "none"
    if f[7] == 0x10:
        return "ok"
    return "exception %d" % f[8]


def write_from(port, bind, addr, value):
    s = connect_from(bind, port)
    print(write_once(s, 1, addr, value))
    s.close()


def command_flood(port, bind, addr, seconds):
    s = connect_from(bind, port)
    counts = {"sent": 0, "ok": 0, "busy": 0, "other": 0}
    end = time.monotonic() + seconds
    tid = 0
    while time.monotonic() < end:
        tid = (tid + 1) & 0xFFFF
        result = write_once(s, tid, addr, 1)
        counts["sent"] += 1
        if result == "ok":
            counts["ok"] += 1
        elif result == "exception 6":
            counts["busy"] += 1
        else:
            counts["other"] += 1
            if result == "closed":
                break
    s.close()
    for k, v in counts.items():
        print(k, v)
    sys.stdout.flush()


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
    elif mode == "hold":
        hold(port, argv[3], int(argv[4]), float(argv[5]))
    elif mode == "flood":
        flood(port, int(argv[3]), int(argv[4]), float(argv[5]) if len(argv) > 5 else 0.005)
    elif mode == "write-from":
        write_from(port, argv[3], int(argv[4]), int(argv[5]))
    elif mode == "command-flood":
        command_flood(port, argv[3], int(argv[4]), float(argv[5]))
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main(sys.argv)
