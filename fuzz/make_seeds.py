"""Writes seed files for the fuzz targets: small FZL and PNG images, key.ini and disp.ini."""
import struct
import sys
import zlib


def fzl(width, height, fourth=0):
    n = width * height
    planes = bytes((i * 7) & 255 for i in range(4 * n))
    header = bytearray(64)
    header[0:4] = b"FZL" + bytes([fourth])
    struct.pack_into("<IIIII", header, 12, 4 * n, 32, 0, width, height)
    return bytes(header) + zlib.compress(planes)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, colour_type, depth, row):
    raw = b"".join(b"\0" + row for _ in range(height))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    if colour_type == 3:
        out += chunk(b"PLTE", bytes(range(12))) + chunk(b"tRNS", b"\x00\x80")
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


fzl_dir, png_dir, key_dir, disp_dir = sys.argv[1:5]
for name, data in {"one": fzl(1, 1), "small": fzl(5, 3, 0x58)}.items():
    open(f"{fzl_dir}/{name}.fzl", "wb").write(data)
seeds = {
    "rgba": png(3, 2, 6, 8, bytes(range(12))),
    "grey1": png(9, 2, 0, 1, b"\xaa\x80"),
    "palette": png(4, 2, 3, 4, b"\x01\x23"),
    "rgb16": png(2, 2, 2, 16, bytes(range(12))),
}
for name, data in seeds.items():
    open(f"{png_dir}/{name}.png", "wb").write(data)

labels = ["UP", "DOWN", "RIGHT", "LEFT", "KEY1", "KEY2", "KEY3", "KEY4"] * 2 + ["PAD1", "PAD2", "PAD3", "PAD4"] * 2
key_ini = "".join(f"{label}\t{value}\r\n" for label, value in zip(labels, [200, 208, 205, 203, 44, 45, 46, 47] * 2 + [1, 2, 3, 4] * 2))
open(f"{key_dir}/full.ini", "w", newline="").write(key_ini + "MODE\t0\r\n")
open(f"{key_dir}/split.ini", "w", newline="").write("UP\n17 DOWN 31\nRIGHT\t\t32\x00\nLEFT abc\nKEY1\n")
open(f"{disp_dir}/disp.ini", "w", newline="").write("FULLSCREEN\t1\nTEXMODE\t0\n")
