"""Readers of simdevice's frame log and of every file veskar-cli writes, for the end-to-end tests.

Every reader returns frames the same way, as (seq, message) pairs: seq is the frame's number and
message its bytes, the address byte first, so that any output compares with the device's log.
The readers are strict: a partial line, a bad field or a Len that does not match the bytes is an
AssertionError naming the file and the line.
"""
import csv
import datetime
import io
import json
import re
import struct
import subprocess

XLS_HEADER = "Seq\tTime\tLen\tData\n"
CSV_HEADER = ["Seq", "Time", "Len", "Data"]
PCAP_GLOBAL_HEADER = struct.Struct("<IHHiIII")
PCAP_RECORD_HEADER = struct.Struct("<IIII")
PCAP_MAGIC_MICROSECONDS = 0xA1B2C3D4
LINKTYPE_I2C_LINUX = 209
PCAP_FLAG_READ = 0x00000001
PCAPNG_BLOCK = struct.Struct("=II")
PCAPNG_SECTION_HEADER = 0x0A0D0D0A
PCAPNG_INTERFACE = 1
PCAPNG_ENHANCED_PACKET = 6
PCAPNG_BYTE_ORDER_MAGIC = 0x1A2B3C4D
PCAPNG_PACKET_HEAD = struct.Struct("=IIIII")

DATA_TEXT = re.compile(r"S<([0-9A-F]{2}):([rw])>((?:[0-9A-F]{2} )*)")
HMS_TIME = re.compile(r"([01]\d|2[0-3]):[0-5]\d:[0-5]\d")
MARKER_BYTES = 3  # "HDR", which opens each frame


class FrameFileError(AssertionError):
    pass


def check(condition, path, what):
    if not condition:
        raise FrameFileError("%s: %s" % (path, what))


# --- simdevice's frame log ---------------------------------------------------------------------

def read_frame_log(path):
    """The frames of a log: `<seq> <len> <hex bytes>` lines; '#' lines are comments."""
    frames = []
    with open(path, encoding="utf-8") as log:
        for number, line in enumerate(log, 1):
            if not line.strip() or line.startswith("#"):
                continue
            seq, length, *hex_bytes = line.split()
            message = bytes(int(byte, 16) for byte in hex_bytes)
            where = "line %d" % number
            check(int(seq) == len(frames) + 1, path, where + " is not numbered on from the last")
            check(int(length) == len(message), path, where + " has a length that is not its bytes")
            frames.append((int(seq), message))
    return frames


PAUSE_NOTE = re.compile(r"# pause: up to ([0-9.]+) ms without a byte "
                        r"(?:after (\d+) bytes of|before) the send below")


def frame_log_pauses(path, quiet_ms):
    """The pauses of `quiet_ms` or more that the device noted in its log (a busy machine held it
    up), in order, each as (seq, bytes_before, one_frame_as_sent): the Seq of the first frame of
    the send it fell in (None: a send that shows no frame), how many bytes of the send came before
    it (0: it came before the send), and whether the send is one marker and its frame as sent."""
    pauses, notes, one_frame_as_sent = [], [], True

    def end_send(seq, as_sent):
        pauses.extend((seq, bytes_before, as_sent) for bytes_before, ms in notes if ms >= quiet_ms)
        notes.clear()

    with open(path, encoding="ascii") as log:
        for line in log:
            note = PAUSE_NOTE.match(line)
            if note:
                notes.append((int(note.group(2) or 0), float(note.group(1))))
            elif line.startswith("# stray:"):
                end_send(None, False)
            elif line.startswith("# sent:"):
                one_frame_as_sent = False
            elif line.strip() and not line.startswith("#"):
                end_send(int(line.split()[0]), one_frame_as_sent)
                one_frame_as_sent = True
    end_send(None, False)
    return pauses


def frame_log_cuts(path, quiet_ms):
    """Where a receiver with a quiet time of `quiet_ms` may rightly end a frame early, because
    the device itself paused that long inside the frame's send: {seq: the lengths of the first
    bytes of the frame it may show}. The rest of such a send follows no marker and is in no
    frame. (Pauses in other sends are left out: they change what a receiver shows in ways this
    does not tell.)"""
    cuts = {}
    for seq, bytes_before, one_frame_as_sent in frame_log_pauses(path, quiet_ms):
        if one_frame_as_sent and bytes_before > MARKER_BYTES:
            cuts.setdefault(seq, set()).add(bytes_before - MARKER_BYTES)
    return cuts


def frame_log_has_ended(path):
    """True once the device wrote its closing `# end:` line."""
    try:
        with open(path, encoding="utf-8") as log:
            return any(line.startswith("# end:") for line in log)
    except FileNotFoundError:
        return False


# --- the Data text of xls and csv rows ---------------------------------------------------------

def message_of_data_text(text, path, where):
    """The frame's bytes back from its Data text (the trailing blank included)."""
    match = DATA_TEXT.fullmatch(text)
    check(match is not None, path, "%s: Data %r is not S<aa:r|w>XX XX ..." % (where, text))
    address = int(match.group(1), 16) << 1 | (match.group(2) == "r")
    return bytes([address]) + bytes.fromhex(match.group(3))


def lines_of(text):
    """The lines of a text that ends in a line end, split at LF only."""
    return text.split("\n")[:-1]


def row_of_fields(seq, time, length, data, path, where):
    """(seq, message) of an xls or csv row; Time is HH:MM:SS, as veskar.exe shows it."""
    check(HMS_TIME.fullmatch(time) is not None, path, "%s: Time %r" % (where, time))
    message = message_of_data_text(data, path, where)
    check(seq.isdigit() and length.isdigit(), path, "%s: Seq %r, Len %r" % (where, seq, length))
    check(int(length) == len(message), path, "%s: Len %s for %d bytes" % (where, length, len(message)))
    return int(seq), message


# --- the output formats --------------------------------------------------------------------------

def read_xls(path, with_header=True):
    """Tab-separated rows, LF line ends; the header line only where `with_header` says."""
    with open(path, "rb") as file:
        text = file.read().decode("ascii")
    if with_header:
        check(text.startswith(XLS_HEADER), path, "does not start with the header line")
        text = text[len(XLS_HEADER):]
    else:
        check(not text.startswith("Seq\t"), path, "has a header line but is not the first file")
    check(text == "" or text.endswith("\n"), path, "ends in part of a line: %r" % text[-80:])
    rows = []
    for number, line in enumerate(lines_of(text), 2 if with_header else 1):
        fields = line.split("\t")
        check(len(fields) == 4, path, "line %d has %d fields: %r" % (number, len(fields), line))
        rows.append(row_of_fields(*fields, path, "line %d" % number))
    return rows


def read_csv(path):
    """RFC 4180: a header row, then Seq,Time,Len,Data rows, CRLF line ends."""
    with open(path, "rb") as file:
        text = file.read().decode("ascii")
    check(text.endswith("\r\n"), path, "does not end in CRLF: %r" % text[-80:])
    check(text.count("\n") == text.count("\r\n"), path, "has a line end that is not CRLF")
    records = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    check(records and records[0] == CSV_HEADER, path, "has no Seq,Time,Len,Data header")
    rows = []
    for number, fields in enumerate(records[1:], 2):
        check(len(fields) == 4, path, "record %d has %d fields" % (number, len(fields)))
        rows.append(row_of_fields(*fields, path, "record %d" % number))
    return rows


def read_jsonl(path):
    """One object per line: seq, time (ISO 8601), len, addr, rw, data (upper-case hex)."""
    with open(path, "rb") as file:
        text = file.read().decode("ascii")
    check(text == "" or text.endswith("\n"), path, "ends in part of a line: %r" % text[-80:])
    rows, times = [], []
    for number, line in enumerate(lines_of(text), 1):
        where = "line %d" % number
        try:
            record = json.loads(line)
        except ValueError as error:
            raise FrameFileError("%s: %s is not JSON (%s): %r" % (path, where, error, line))
        check(set(record) == {"seq", "time", "len", "addr", "rw", "data"}, path,
              "%s has the fields %s" % (where, sorted(record)))
        check(record["rw"] in ("r", "w") and 0 <= record["addr"] < 128, path, where + ": addr/rw")
        check(re.fullmatch(r"(?:[0-9A-F]{2})*", record["data"]) is not None, path, where + ": data")
        message = bytes([record["addr"] << 1 | (record["rw"] == "r")]) + bytes.fromhex(record["data"])
        check(record["len"] == len(message), path, where + ": len is not the bytes' count")
        rows.append((record["seq"], message))
        times.append(datetime.datetime.fromisoformat(record["time"]).timestamp())
    return rows, times


def read_pcap(path):
    """Link type 209 records: bus byte, big-endian flags (the read bit only: no loss is expected),
    then the message. The messages and their times (seconds since 1970), in file order."""
    with open(path, "rb") as file:
        data = file.read()
    check(len(data) >= PCAP_GLOBAL_HEADER.size, path, "has no pcap header")
    magic, major, minor, _, _, _, link_type = PCAP_GLOBAL_HEADER.unpack_from(data)
    check((magic, major, minor, link_type) == (PCAP_MAGIC_MICROSECONDS, 2, 4, LINKTYPE_I2C_LINUX),
          path, "header %x %d.%d link type %d" % (magic, major, minor, link_type))
    messages, times = [], []
    at = PCAP_GLOBAL_HEADER.size
    while at < len(data):
        check(at + PCAP_RECORD_HEADER.size <= len(data), path, "ends in part of a record header")
        seconds, micros, captured, original = PCAP_RECORD_HEADER.unpack_from(data, at)
        at += PCAP_RECORD_HEADER.size
        check(captured == original and captured >= 6 and at + captured <= len(data), path,
              "record %d has lengths %d/%d" % (len(messages) + 1, captured, original))
        bus, flags = struct.unpack_from(">BI", data, at)
        message = data[at + 5:at + captured]
        at += captured
        check(bus == 0 and flags == (message[0] & PCAP_FLAG_READ), path,
              "record %d: bus %d, flags %#x for address byte %#04x"
              % (len(messages) + 1, bus, flags, message[0]))
        messages.append(message)
        times.append(seconds + micros / 1e6)
    return messages, times


def pcapng_blocks(data, path):
    """(type, body) of each whole block of a pcapng stream in this computer's byte order (as
    veskar-cli writes it); a partial block at the end is left out."""
    at = 0
    while at + PCAPNG_BLOCK.size <= len(data):
        block_type, length = PCAPNG_BLOCK.unpack_from(data, at)
        check(length >= 12 and length % 4 == 0, path, "block at %d has length %d" % (at, length))
        if at + length > len(data):
            return
        check(struct.unpack_from("=I", data, at + length - 4)[0] == length, path,
              "block at %d does not end with its length" % at)
        yield block_type, data[at + 8:at + length - 4]
        at += length


def pcapng_options(body, path):
    """{code: value} of the options that follow a block's fixed part."""
    options, at = {}, 0
    while at + 4 <= len(body):
        code, length = struct.unpack_from("=HH", body, at)
        if code == 0:
            break
        options[code] = body[at + 4:at + 4 + length]
        at += 4 + (length + 3) // 4 * 4
    return options


def read_pcapng(path):
    """A section header in this computer's byte order, one interface of link type 209 with
    microsecond times, then enhanced packet blocks as read_pcap reads records. The messages,
    their times, and the file's details: {"application", "interface", "description",
    "comments" (one per packet, None where it has none)}."""
    with open(path, "rb") as file:
        data = file.read()
    blocks = list(pcapng_blocks(data, path))
    check(len(blocks) >= 2 and blocks[0][0] == PCAPNG_SECTION_HEADER, path, "has no section header")
    section = blocks[0][1]
    check(struct.unpack_from("=IHH", section) == (PCAPNG_BYTE_ORDER_MAGIC, 1, 0), path,
          "section header is not pcapng 1.0 in this computer's byte order")
    check(blocks[1][0] == PCAPNG_INTERFACE, path, "the second block is no interface")
    link_type, = struct.unpack_from("=H", blocks[1][1])
    interface = pcapng_options(blocks[1][1][8:], path)
    check(link_type == LINKTYPE_I2C_LINUX and interface.get(9) == b"\x06", path,
          "interface of link type %d, resolution %r" % (link_type, interface.get(9)))
    details = {"application": pcapng_options(section[16:], path).get(4, b"").decode(),
               "interface": interface.get(2, b"").decode(),
               "description": interface.get(3, b"").decode(), "comments": []}
    messages, times = [], []
    for block_type, body in blocks[2:]:
        check(block_type == PCAPNG_ENHANCED_PACKET, path, "block of type %#x" % block_type)
        _, high, low, captured, original = PCAPNG_PACKET_HEAD.unpack_from(body)
        packet = body[PCAPNG_PACKET_HEAD.size:PCAPNG_PACKET_HEAD.size + captured]
        check(captured == original and captured >= 6 and len(packet) == captured, path,
              "packet %d has lengths %d/%d" % (len(messages) + 1, captured, original))
        bus, flags = struct.unpack_from(">BI", packet)
        message = packet[5:]
        check(bus == 0 and flags == (message[0] & PCAP_FLAG_READ), path,
              "packet %d: bus %d, flags %#x for address byte %#04x"
              % (len(messages) + 1, bus, flags, message[0]))
        options = pcapng_options(body[PCAPNG_PACKET_HEAD.size + (captured + 3) // 4 * 4:], path)
        comment = options.get(1)
        details["comments"].append(None if comment is None else comment.decode())
        messages.append(message)
        times.append(((high << 32) | low) / 1e6)
    return messages, times, details


def read_output(path, format_name, first_file=True):
    """(seq, message) rows of any format, and the frames' times (seconds since 1970) where the
    format carries the full time (jsonl, pcap, pcapng; else None). pcap and pcapng carry no Seq:
    their records are numbered from 1."""
    if format_name == "xls":
        return read_xls(path, with_header=first_file), None
    if format_name == "csv":
        return read_csv(path), None
    if format_name == "jsonl":
        return read_jsonl(path)
    if format_name == "pcap":
        messages, times = read_pcap(path)
        return list(enumerate(messages, 1)), times
    if format_name == "pcapng":
        messages, times, _ = read_pcapng(path)
        return list(enumerate(messages, 1)), times
    raise ValueError(format_name)


def read_rows(path, format_name, first_file=True):
    return read_output(path, format_name, first_file)[0]


def count_rows(path, format_name, first_file=True):
    """How many frames a file being written holds so far, without minding a partial last one."""
    try:
        with open(path, "rb") as file:
            data = file.read()
    except FileNotFoundError:
        return 0
    if format_name == "pcap":
        count, at = 0, PCAP_GLOBAL_HEADER.size
        while at + PCAP_RECORD_HEADER.size <= len(data):
            at += PCAP_RECORD_HEADER.size + PCAP_RECORD_HEADER.unpack_from(data, at)[2]
            count += at <= len(data)
        return count
    if format_name == "pcapng":
        return max(0, len(list(pcapng_blocks(data, path))) - 2)
    headers = 1 if format_name == "csv" or (format_name == "xls" and first_file) else 0
    return max(0, data.count(b"\n") - headers)


# --- tshark ------------------------------------------------------------------------------------

def tshark_messages(tshark, path):
    """What tshark reads in a pcap or pcapng file: (7-bit address, flags, message bytes) per packet."""
    fields = ["-e", "i2c.addr", "-e", "i2c.flags", "-e", "data.data"]
    result = subprocess.run([tshark, "-r", str(path), "-T", "fields", *fields],
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise FrameFileError("tshark cannot read %s (exit %d): %s"
                             % (path, result.returncode, result.stderr.strip()))
    packets = []
    for line in result.stdout.splitlines():
        address, flags, data = line.split("\t")
        packets.append((int(address, 16), int(flags, 16), bytes.fromhex(data)))
    return packets


def tshark_view_of(message):
    """How tshark shows a message: the address shifted down, the read flag alone, all its bytes."""
    return (message[0] >> 1, message[0] & PCAP_FLAG_READ, message)
