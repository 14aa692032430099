"""The two stored settings records (Config, 728 bytes; LocalConfig, 104 bytes) packed by
field name. The layout and the built-in defaults come from the program itself: the host
tool config-fields prints its field table, so the tests keep no offsets of their own."""
import functools
import os
import struct
import subprocess

import kpwine

TOOL = os.path.join(kpwine.BUILD, "host", "tools", "config-fields")
SIZES = {"Config": 728, "LocalConfig": 104}
FORMATS = {"u8": "<B", "i32": "<i", "u32": "<I", "f32": "<f"}


class Field:
    def __init__(self, name, record, offset, size, type_, default):
        self.name, self.record, self.type = name, record, type_
        self.offset, self.size = int(offset), int(size)
        self.default = bytes.fromhex(default)
        assert len(self.default) == self.size, name

    def pack(self, value):
        """The stored bytes of `value`: a number for the scalar types, a str or bytes for
        text (NUL-padded; too long is an error), bytes for reserved bytes, a list of
        numbers for the colour array (missing entries keep their defaults)."""
        if self.type in FORMATS:
            return struct.pack(FORMATS[self.type], value)
        if self.type == "u32[]":
            count = self.size // 4
            assert len(value) <= count, f"{self.name}: {len(value)} values, the field has {count}"
            words = list(value) + list(struct.unpack(f"<{count}I", self.default))[len(value):]
            return struct.pack(f"<{count}I", *words)
        data = value.encode("cp1252") if isinstance(value, str) else bytes(value)
        if self.type == "text":
            assert len(data) < self.size, f"{self.name}: {len(data)} bytes do not fit with their NUL"
        assert len(data) <= self.size, f"{self.name}: {len(data)} bytes, the field has {self.size}"
        return data + bytes(self.size - len(data))

    def unpack(self, record):
        data = bytes(record[self.offset:self.offset + self.size])
        if self.type in FORMATS:
            return struct.unpack(FORMATS[self.type], data)[0]
        if self.type == "u32[]":
            return list(struct.unpack(f"<{self.size // 4}I", data))
        if self.type == "text":
            return data.split(b"\0", 1)[0].decode("cp1252")
        return data


def tool_output():
    if not os.path.exists(TOOL):
        host = os.path.join(kpwine.BUILD, "host")
        if not os.path.isdir(host):
            raise RuntimeError(f"{TOOL} is missing: build the host flavour (scripts/build host)")
        subprocess.run(["cmake", "--build", host, "--target", "config-fields"], check=True,
                       capture_output=True, timeout=600)
    return subprocess.run([TOOL], check=True, capture_output=True, timeout=60).stdout.decode()


@functools.lru_cache(maxsize=None)
def fields():
    """{record: {name: Field}} from the tool's table, checked to tile both records."""
    table = {"Config": {}, "LocalConfig": {}}
    lines = tool_output().splitlines()
    assert lines[0].split("\t") == ["field", "record", "offset", "size", "type", "default"], lines[0]
    for line in lines[1:]:
        f = Field(*line.split("\t"))
        table[f.record][f.name] = f
    for record, size in SIZES.items():
        end = 0
        for f in sorted(table[record].values(), key=lambda f: f.offset):
            assert f.offset == end, f"{record}.{f.name} at {f.offset}, expected {end}"
            end += f.size
        assert end == size, f"{record} fields end at {end}, the record has {size} bytes"
    return table


def pack(record, base=None, **values):
    """A `record` ("Config" or "LocalConfig") image: `base` (default: the built-in defaults)
    with the named fields set."""
    table = fields()[record]
    if base is None:
        out = bytearray(SIZES[record])
        for f in table.values():
            out[f.offset:f.offset + f.size] = f.default
    else:
        out = bytearray(base)
        assert len(out) == SIZES[record], f"a {record} has {SIZES[record]} bytes, not {len(out)}"
    for name, value in values.items():
        assert name in table, f"{record} has no field {name!r}"
        f = table[name]
        out[f.offset:f.offset + f.size] = f.pack(value)
    return bytes(out)


def config(base=None, **values):
    return pack("Config", base, **values)


def local_config(base=None, **values):
    return pack("LocalConfig", base, **values)


def field(record, name, data):
    """The value of one field in a record image."""
    return fields()[record][name].unpack(data)
