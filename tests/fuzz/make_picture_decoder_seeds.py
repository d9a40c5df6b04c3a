#!/usr/bin/env python3
"""Writes the seeds of the picture decoder's fuzz target (seeds/picture_decoder/).

The seeds are kept in the repository; this script says how each was made and
makes them again, the same bytes each time (fixed random seeds). The picture
decoder's tests read some of them as fixtures: valid pictures of every PNG
colour type, truncated and damaged ones, a JPEG signature before random bytes,
and pictures that declare sizes far above the pixel budget.

    python3 tests/fuzz/make_picture_decoder_seeds.py   (needs ffmpeg)

One seed is kept as it was made and not written here, for want of a
progressive JPEG encoder among the tools: declared-32000x32000-progressive.jpg
is a 64 x 64 picture written by libjpeg with jpeg_simple_progression, its
frame header's size then set to 32000 x 32000 (with_jpeg_size below). Scaled
to 1/8 it would fit the pixel budget, but a progressive JPEG's coefficients
are kept at full size: gigabytes, above the decoder's working memory.
"""
import os
import random
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds", "picture_decoder")


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, depth, colour, rows, interlace=0, extra=b"", level=9):
    """rows: the filtered image bytes (each row led by its filter byte)."""
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(rows, level)) + chunk(b"IEND", b""))


def rgb_rows(width, height, pixel):
    out = bytearray()
    for y in range(height):
        out.append(0)
        for x in range(width):
            out += pixel(x, y)
    return bytes(out)


def adam7_rows(width, height, pixel):
    """The seven passes of an interlaced picture, each row led by filter 0."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    out = bytearray()
    for x0, y0, dx, dy in passes:
        xs = range(x0, width, dx)
        if not xs:
            continue
        for y in range(y0, height, dy):
            out.append(0)
            for x in xs:
                out += pixel(x, y)
    return bytes(out)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def ffmpeg_jpeg(args):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "out.jpg")
        subprocess.run(["ffmpeg", "-v", "error", "-y"] + args + ["-frames:v", "1", path], check=True)
        with open(path, "rb") as f:
            return f.read()


def with_jpeg_size(data, width, height):
    """The JPEG with its frame header's size replaced."""
    data = bytearray(data)
    i = 2
    while i + 9 < len(data):
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            data[i + 5:i + 9] = struct.pack(">HH", height, width)
            return bytes(data)
        i += 2 + length
    raise ValueError("no frame header")


def main():
    os.makedirs(OUT, exist_ok=True)
    colour = lambda x, y: bytes(((x * 16) & 255, (y * 16) & 255, 128))
    write("rgb.png", png(16, 12, 8, 2, rgb_rows(16, 12, colour)))
    write("rgba.png", png(8, 8, 8, 6, rgb_rows(8, 8, lambda x, y: bytes((255, 0, 0, x * 32)))))
    write("gray16.png", png(8, 4, 16, 0, rgb_rows(8, 4, lambda x, y: struct.pack(">H", x * 8000))))
    write("gray1.png", png(16, 2, 1, 0, b"\x00\xA5\x5A\x00\xFF\x00"))
    palette = chunk(b"PLTE", bytes((255, 0, 0, 0, 0, 255))) + chunk(b"tRNS", bytes((255, 0)))
    write("palette-trns.png", png(4, 2, 8, 3, b"\x00\x00\x01\x00\x01\x00\x00\x01\x00\x01", extra=palette))
    write("interlaced.png", png(9, 9, 8, 2, adam7_rows(9, 9, colour), interlace=1))
    rgb = open(os.path.join(OUT, "rgb.png"), "rb").read()
    write("truncated.png", rgb[:len(rgb) // 2])
    bad_crc = bytearray(rgb)
    bad_crc[29] ^= 0xFF  # the IHDR's CRC
    write("bad-crc.png", bytes(bad_crc))
    # 30000 x 30000 one-bit grey, complete and valid: 110 KB of file that an
    # unchecked decoder expands to 3.6 GB of pixels.
    row = b"\x00" + bytes((30000 + 7) // 8)
    write("bomb-30000x30000.png", png(30000, 30000, 1, 0, row * 30000))

    small = ffmpeg_jpeg(["-f", "lavfi", "-i", "testsrc=size=32x24", "-pix_fmt", "yuvj420p"])
    write("yuv420.jpg", small)
    write("gray.jpg", ffmpeg_jpeg(["-f", "lavfi", "-i", "testsrc=size=17x9", "-pix_fmt", "gray"]))
    write("truncated.jpg", small[:len(small) * 2 // 3])
    write("declared-65000x65000.jpg", with_jpeg_size(small, 65000, 65000))
    # A JFIF header, then noise: the damaged picture that a decoder going on
    # after an error turned into memory corruption.
    noise = random.Random(53)
    write("jfif-random-tail.jpg",
          b"\xFF\xD8\xFF\xE0\x00\x10JFIF\x00" + bytes(noise.getrandbits(8) for _ in range(300 * 1024)))
    write("gif.gif", b"GIF89a\x01\x00\x01\x00\x00\x00\x00;")
    # The kept progressive seed (see above) declaring 11000 x 11000: 1/8 brings
    # it inside the pixel budget, but its coefficients at full size (363 MB)
    # pass the decoder's working memory, 669 bytes of file.
    progressive = open(os.path.join(OUT, "declared-32000x32000-progressive.jpg"), "rb").read()
    write("declared-11000x11000-progressive.jpg", with_jpeg_size(progressive, 11000, 11000))


if __name__ == "__main__":
    main()
