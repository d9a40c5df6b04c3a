#!/usr/bin/env python3
"""Writes the decoding layer's hostile seeds: files of a few kilobytes whose
headers declare far more than they hold, built from the plain M4A and MP3
seeds in the same folder (aac.m4a, short.mp3) and a small JPEG.

  make_media_decoder_seeds.py <media_decoder seed folder> <cover.jpg>

- sample tables declaring 3,300,000 samples of a constant size in one chunk
  (stsz, stts, stsc), in one track and in eight: a reader that builds its
  sample index from the declared counts spends about 80 MB a track;
- a covr data atom declaring 60 MB in a file that ends after a small
  picture (every parent's size agrees with it: a cut-off file), and four covr
  data atoms each declaring 60 MB inside a covr atom of a few hundred bytes;
- an MP3 followed by an APEv2 tag whose items declare 60 MB values, and one
  whose footer declares a 60 MB tag.
"""
import struct
import sys

DECLARED = 60_000_000
SAMPLES = 3_300_000


def atoms(data, start, end):
    """The (kind, body) pairs of the atoms between start and end."""
    out = []
    while start + 8 <= end:
        size, kind = struct.unpack_from(">I4s", data, start)
        if size < 8 or start + size > end:
            raise ValueError(f"unexpected atom size in the plain seed: {kind} {size}")
        out.append((kind, data[start + 8:start + size]))
        start += size
    return out


def atom(kind, body):
    return struct.pack(">I4s", 8 + len(body), kind) + body


def full_atom(kind, body):
    return atom(kind, b"\0\0\0\0" + body)


def children(body):
    return atoms(body, 0, len(body))


def find(tree, kind):
    return next(body for k, body in tree if k == kind)


def sample_table_bomb_track(trak, track_id):
    """The plain track with its sample tables declaring SAMPLES samples of 91
    bytes in its one chunk, and the given track id."""
    out = b""
    for kind, body in children(trak):
        if kind == b"tkhd":
            # version 0: flags 3, created 4, modified 4, then the track id.
            body = body[:12] + struct.pack(">I", track_id) + body[16:]
        elif kind == b"mdia":
            mdia = b""
            for k, b in children(body):
                if k == b"minf":
                    minf = b""
                    for k2, b2 in children(b):
                        if k2 == b"stbl":
                            stbl = atom(b"stsd", find(children(b2), b"stsd"))
                            stbl += full_atom(b"stts", struct.pack(">III", 1, SAMPLES, 1024))
                            stbl += full_atom(b"stsc", struct.pack(">IIII", 1, 1, SAMPLES, 1))
                            stbl += full_atom(b"stsz", struct.pack(">II", 91, SAMPLES))
                            stbl += atom(b"stco", find(children(b2), b"stco"))
                            b2 = stbl
                        minf += atom(k2, b2)
                    b = minf
                mdia += atom(k, b)
            body = mdia
        out += atom(kind, body)
    return out


def main():
    folder, cover_path = sys.argv[1], sys.argv[2]
    m4a = open(f"{folder}/aac.m4a", "rb").read()
    mp3 = open(f"{folder}/short.mp3", "rb").read()
    cover = open(cover_path, "rb").read()

    top = atoms(m4a, 0, len(m4a))
    if top[-1][0] != b"moov":
        raise ValueError("the plain M4A must end with its moov atom")
    # Everything before moov stays where it is, so the chunk offsets hold.
    head = m4a[:len(m4a) - 8 - len(top[-1][1])]
    moov = children(top[-1][1])
    mvhd = find(moov, b"mvhd")
    trak = find(moov, b"trak")
    udta = find(moov, b"udta")

    def write(name, data):
        open(f"{folder}/{name}", "wb").write(data)

    for count, name in ((1, "sample-table-3300000-samples.m4a"), (8, "sample-table-3300000-samples-8-tracks.m4a")):
        # mvhd version 0 ends with the next track id.
        body = atom(b"mvhd", mvhd[:-4] + struct.pack(">I", count + 1))
        body += b"".join(atom(b"trak", sample_table_bomb_track(trak, i + 1)) for i in range(count))
        body += atom(b"udta", udta)
        write(name, head + atom(b"moov", body))

    # The item list with a cover, after the plain track's moov children.
    meta = children(find(children(udta), b"meta")[4:])
    meta_hdlr = atom(b"hdlr", find(meta, b"hdlr"))
    items = b"".join(atom(k, b) for k, b in children(find(meta, b"ilst")))
    plain_moov = atom(b"mvhd", mvhd) + atom(b"trak", trak)

    def data_atom(payload, declared_payload):
        # Type 13: a JPEG picture; then the locale.
        return struct.pack(">I4sII", 16 + declared_payload, b"data", 13, 0) + payload

    # Cut off: every size up from the data atom declares the 60 MB cover.
    covr = data_atom(cover, DECLARED)
    covr_size = 8 + 16 + DECLARED
    ilst_size = 8 + len(items) + covr_size
    meta_size = 12 + len(meta_hdlr) + ilst_size
    udta_size = 8 + meta_size
    moov_size = 8 + len(plain_moov) + udta_size
    write("covr-data-declaring-60mb.m4a",
          head + struct.pack(">I4s", moov_size, b"moov") + plain_moov + struct.pack(">I4s", udta_size, b"udta") +
          struct.pack(">I4sI", meta_size, b"meta", 0) + meta_hdlr + struct.pack(">I4s", ilst_size, b"ilst") +
          items + struct.pack(">I4s", covr_size, b"covr") + covr)

    # Four data atoms declaring 60 MB each, inside a covr atom that holds four small pictures.
    covr = atom(b"covr", b"".join(data_atom(cover, DECLARED) for _ in range(4)))
    ilst = atom(b"ilst", items + covr)
    write("covr-four-data-declaring-60mb.m4a",
          head + atom(b"moov", plain_moov + atom(b"udta", full_atom(b"meta", meta_hdlr + ilst))))

    # APEv2: header, items, footer; the size counts the items and the footer.
    def ape(items, count, declared_size=None):
        size = len(items) + 32 if declared_size is None else declared_size

        def block(flags):
            return b"APETAGEX" + struct.pack("<IIII", 2000, size, count, flags) + bytes(8)
        return block(0xA0000000) + items + block(0x80000000)

    def ape_item(key, value, declared):
        return struct.pack("<II", declared, 0) + key + b"\0" + value

    items = b"".join(ape_item(key, b"x", DECLARED) for key in (b"Comment", b"Lyrics", b"Notes", b"Text"))
    write("ape-items-declaring-60mb.mp3", mp3 + ape(items, 4))
    items = ape_item(b"Title", b"Title", 5)
    write("ape-tag-declaring-60mb.mp3", mp3 + ape(items, 1, DECLARED))


main()
