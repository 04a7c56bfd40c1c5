#!/usr/bin/env python3
"""veskar-cli --decode end to end: simdevice's board through a real pseudo-terminal at the line
rate, decoded with examples/board.toml in every format and compared with what the device itself
notes each frame must decode to; the decoded files read back by convert and stats.

    cli_decode_test.py [unittest arguments, such as a class name]

VESKAR_CLI and VESKAR_SIMDEVICE name the programs (CTest sets them).
"""
import concurrent.futures
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import frame_files  # noqa: E402
from frame_files import count_rows  # noqa: E402
from pty_programs import SOURCE_DIR, PtyTestCase  # noqa: E402

BOARD_MAP = SOURCE_DIR / "examples" / "board.toml"
# The board sends each read a few ms after its write, but a busy machine may hold the device, or
# the reader that timestamps the frames, up between them for longer than the default window of
# 50 ms. Its frames pair just as well over a second: no write with data is followed by a read of
# its address that is not its transaction. (The window itself is tested in the decoder's tests.)
PAIR_MS = "1000"
FORMATS = ("xls", "csv", "jsonl", "pcap", "pcapng")
DECODED_KEYS = {"device", "type", "op", "with", "command", "name", "length", "raw", "value",
                "unit", "flags", "pec", "text", "error"}
SMBUS_OPS = {"quick", "send_byte", "receive_byte", "write_byte", "write_word", "read_byte",
             "read_word", "process_call", "block_write", "block_read", "block_process_call",
             "write32", "read32", "write64", "read64", "host_notify", "alert_response", "read",
             "write", "address_only"}
UNITS = {"V", "mV", "A", "mA", "W", "mW", "°C", "%", "mAh", "mWh", "min", "Hz", "kHz", "rpm"}
DECODED_NOTE = re.compile(r"# decoded (\d+): (.*)")


def decoded_notes(log_path):
    """What the device notes each frame must decode to: {seq: text}."""
    notes = {}
    with open(log_path, encoding="utf-8") as log:
        for line in log:
            match = DECODED_NOTE.fullmatch(line.rstrip("\n"))
            if match:
                notes[int(match.group(1))] = match.group(2)
    return notes


def text_of(decoded):
    """A jsonl "decoded" object as the Decoded column shows it: the text, then the error."""
    return decoded["text"] + ("; ERROR: " + decoded["error"] if "error" in decoded else "")


def read_decoded(path, format_name):
    """(seq, message, decoded text) of each frame of a decoded xls, csv, jsonl or pcapng output
    (the packet comments); every jsonl "decoded" object is checked for its keys and their
    kinds."""
    rows = []
    if format_name == "pcapng":
        messages, _, details = frame_files.read_pcapng(path)
        # Packets carry no Seq: they are numbered from 1, and the board's frames are all shown.
        return [(seq, message, comment or "")
                for seq, (message, comment) in enumerate(zip(messages, details["comments"]), 1)]
    text = path.read_bytes().decode("utf-8")
    if format_name == "xls":
        header = "Seq\tTime\tLen\tData\tDecoded\n"
        frame_files.check(text.startswith(header), path, "has no Decoded column in its header")
        for number, line in enumerate(frame_files.lines_of(text[len(header):]), 2):
            fields = line.split("\t")
            frame_files.check(len(fields) == 5, path, "line %d: %r" % (number, line))
            rows.append((*frame_files.row_of_fields(*fields[:4], path, number), fields[4]))
    elif format_name == "csv":
        records = list(csv.reader(io.StringIO(text, newline=""), strict=True))
        frame_files.check(records[0] == ["Seq", "Time", "Len", "Data", "Decoded"], path,
                          "has no Decoded column in its header")
        for number, fields in enumerate(records[1:], 2):
            frame_files.check(len(fields) == 5, path, "record %d: %r" % (number, fields))
            rows.append((*frame_files.row_of_fields(*fields[:4], path, number), fields[4]))
    else:
        for line in frame_files.lines_of(text):
            record = json.loads(line)
            decoded = record.pop("decoded")
            check_decoded_object(decoded, line)
            message = bytes([record["addr"] << 1 | (record["rw"] == "r")]) + \
                bytes.fromhex(record["data"])
            rows.append((record["seq"], message, text_of(decoded)))
    return rows


def check_decoded_object(decoded, line):
    assert set(decoded) <= DECODED_KEYS, line
    assert isinstance(decoded["device"], str) and isinstance(decoded["type"], str), line
    assert "op" not in decoded or decoded["op"] in SMBUS_OPS, line
    for key in ("with", "command", "length"):
        assert key not in decoded or isinstance(decoded[key], int), line
    assert "raw" not in decoded or re.fullmatch(r"(?:[0-9A-F]{2})+", decoded["raw"]), line
    assert "unit" not in decoded or decoded["unit"] in UNITS, line
    assert "pec" not in decoded or decoded["pec"] in ("ok", "bad"), line
    assert decoded.get("pec") != "bad" or "error" in decoded, line


class BoardDecoded(PtyTestCase):

    def capture(self, format_name):
        """monitor of the board at the line rate with its map; the device and the output."""
        name = "board-" + format_name
        device = self.start_device("board", "--duration", "2", name=name + "-device")
        output = self.dir / ("%s.%s" % (name, format_name))
        cli = self.start_cli("monitor", device.port, "--devices", BOARD_MAP, "--pair-ms", PAIR_MS,
                             "-o", output,
                             name=name + "-cli")
        self.finish_capture(device, cli, lambda: count_rows(output, format_name))
        return device, output

    def assertDecodedAsNoted(self, rows, device, what):
        frames = device.frames()
        notes = decoded_notes(device.log_path)
        self.assertFramesEqual([(seq, message) for seq, message, _ in rows], frames, what)
        self.assertEqual(len(notes), len(frames), "the device notes every frame's meaning")
        for seq, _, text in rows:
            self.assertEqual(text, notes[seq], "%s: frame %d" % (what, seq))

    def test_every_format_decodes_as_the_device_notes(self):
        """Every frame of about twenty periods of the board, in every format: the bytes as sent,
        and in xls, csv, jsonl and pcapng's comments (also as tshark shows and filters them) the
        meaning the device noted (PEC errors included); pcap unchanged."""
        with concurrent.futures.ThreadPoolExecutor(len(FORMATS)) as pool:
            runs = {name: pool.submit(self.capture, name) for name in FORMATS}
        for format_name, run in runs.items():
            with self.subTest(format=format_name):
                device, output = run.result()
                if format_name == "pcap":
                    self.assertFramesEqual(frame_files.read_rows(output, "pcap"), device.frames())
                    continue
                rows = read_decoded(output, format_name)
                self.assertGreater(len(rows), 200)
                self.assertDecodedAsNoted(rows, device, str(output))
                self.assertIn("PEC bad; ERROR: PEC is", "".join(text for _, _, text in rows))
                if format_name == "pcapng":
                    self.check_tshark_comments(output, rows)
        self.check_read_back(*runs["xls"].result())

    def check_tshark_comments(self, pcapng, rows):
        """Wireshark's own reader shows each packet's comment and filters on it."""
        if shutil.which("tshark") is None:
            return
        def tshark(*arguments):
            return subprocess.run(["tshark", "-r", str(pcapng), *arguments], check=True,
                                  capture_output=True, encoding="utf-8").stdout.splitlines()
        self.assertEqual(tshark("-T", "fields", "-e", "frame.comment"), [t for _, _, t in rows])
        self.assertEqual(tshark("-Y", 'frame.comment contains "READ_VOUT ="', "-T", "fields",
                                "-e", "frame.number"),
                         [str(seq) for seq, _, text in rows if "READ_VOUT =" in text])

    def check_read_back(self, device, decoded_xls):
        """convert reads the decoded xls back: without --decode the plain four columns, with it
        the same meanings again; stats --decode counts the PEC errors the device sent."""
        plain = self.dir / "plain.xls"
        cli = self.run_cli("convert", decoded_xls, "-o", plain, "-q")
        self.assertEqual(cli.process.returncode, 0, cli.stderr())
        self.assertFramesEqual(frame_files.read_rows(plain, "xls"), device.frames(), str(plain))

        again = self.dir / "again.jsonl"
        cli = self.run_cli("convert", decoded_xls, "--devices", BOARD_MAP, "-o", again, "-q")
        self.assertEqual(cli.process.returncode, 0, cli.stderr())
        self.assertDecodedAsNoted(read_decoded(again, "jsonl"), device, str(again))

        cli = self.run_cli("stats", decoded_xls, "--devices", BOARD_MAP, "--format", "jsonl")
        self.assertEqual(cli.process.returncode, 0, cli.stderr())
        rows = [json.loads(line) for line in cli.stdout().decode("utf-8").splitlines()]
        per_command = {(row["device"], row["name"]): row for row in rows if row.get("decoded")}
        notes = decoded_notes(device.log_path).values()
        iout = per_command[("vcore", "READ_IOUT")]
        self.assertEqual(iout["count"], sum(note.startswith("READ_IOUT =") for note in notes))
        self.assertEqual(iout["pec_errors"], sum("READ_IOUT" in n and "PEC bad" in n for n in notes))
        self.assertGreater(iout["pec_errors"], 0)
        self.assertEqual(iout["last"], "3.75 A")

    def test_a_bad_map_is_one_sentence_with_its_line_and_column(self):
        bad = self.dir / "bad.toml"
        bad.write_text('[[device]]\naddress = 0x24\ntype = "pmbux"\n')
        for args in (["--devices", bad], ["--device", "24=pmbux"]):
            with self.subTest(args=args):
                cli = self.run_cli("convert", BOARD_MAP, *args)
                self.assertEqual(cli.process.returncode, 2)
                lines = cli.stderr().splitlines()
                self.assertTrue(lines[0].startswith("veskar-cli: "), lines)
                self.assertIn("pmbux", lines[0])
                self.assertEqual(cli.stdout(), b"")
        cli = self.run_cli("convert", BOARD_MAP, "--devices", bad)
        self.assertEqual(cli.stderr(), "veskar-cli: %s line 3, column 8: there is no device "
                         "type \"pmbux\" (veskar-cli devices lists them)\n" % bad)


if __name__ == "__main__":
    unittest.main()
