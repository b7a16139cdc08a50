"""Reading glTF binary files (.glb) with the standard library alone.

The build keeps a committed model when a fresh export holds the same content
(Blender's export is not byte-identical from run to run), and checks every
export against the budget and against what the scenes ask of it; both need
the file's JSON and the numbers its accessors point at, nothing more.
"""

import json
import struct
import zlib

MAGIC, JSON_CHUNK, BIN_CHUNK = 0x46546C67, 0x4E4F534A, 0x004E4942
COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT2": 4, "MAT3": 9, "MAT4": 16}
FORMATS = {5120: "b", 5121: "B", 5122: "h", 5123: "H", 5125: "I", 5126: "f"}


class GlbError(Exception):
    """The file is no glTF binary, or its numbers point outside it."""


class Glb:
    """One glTF binary: its JSON document and its binary chunk."""

    def __init__(self, data, name="model"):
        self.name = name
        if len(data) < 20:
            raise GlbError("shorter than a glTF binary header")
        magic, version, length = struct.unpack_from("<III", data, 0)
        if magic != MAGIC:
            raise GlbError("not a glTF binary (no glTF magic)")
        if version != 2:
            raise GlbError("glTF binary version %d, not 2" % version)
        if length != len(data):
            raise GlbError("the header says %d bytes, the file has %d" % (length, len(data)))
        chunks, at = [], 12
        while at < len(data):
            if at + 8 > len(data):
                raise GlbError("a chunk header cut short")
            size, kind = struct.unpack_from("<II", data, at)
            if at + 8 + size > len(data):
                raise GlbError("a chunk runs past the end of the file")
            chunks.append((kind, data[at + 8:at + 8 + size]))
            at += 8 + size + (-size % 4)
        if not chunks or chunks[0][0] != JSON_CHUNK:
            raise GlbError("no JSON chunk first")
        try:
            self.doc = json.loads(chunks[0][1].decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as e:
            raise GlbError("its JSON chunk does not parse: %s" % e) from None
        if not isinstance(self.doc, dict):
            raise GlbError("its JSON chunk is no object")
        self.bin = next((c for k, c in chunks[1:] if k == BIN_CHUNK), b"")

    @classmethod
    def read(cls, path):
        with open(path, "rb") as f:
            return cls(f.read(), path)

    def _list(self, key):
        value = self.doc.get(key, [])
        return value if isinstance(value, list) else []

    def _item(self, key, index, what):
        items = self._list(key)
        if not isinstance(index, int) or not 0 <= index < len(items) or not isinstance(items[index], dict):
            raise GlbError("%s %r: no such entry in %s" % (what, index, key))
        return items[index]

    def accessor(self, index):
        """The elements of an accessor as a list of tuples."""
        a = self._item("accessors", index, "accessor")
        kind, component = a.get("type"), a.get("componentType")
        if kind not in COMPONENTS or component not in FORMATS:
            raise GlbError("accessor %d: unknown type %r/%r" % (index, kind, component))
        n, fmt = COMPONENTS[kind], FORMATS[component]
        count = a.get("count", 0)
        if "bufferView" not in a:
            return [(0,) * n] * count
        view = self._item("bufferViews", a["bufferView"], "buffer view")
        if view.get("buffer", 0) != 0:
            raise GlbError("accessor %d: a buffer other than the binary chunk" % index)
        size = struct.calcsize("<" + fmt)
        element = n * size
        stride = view.get("byteStride") or element
        start = view.get("byteOffset", 0) + a.get("byteOffset", 0)
        end = view.get("byteOffset", 0) + view.get("byteLength", 0)
        if count and (start + (count - 1) * stride + element > end or end > len(self.bin)):
            raise GlbError("accessor %d runs past the end of its buffer" % index)
        unpack = struct.Struct("<%d%s" % (n, fmt)).unpack_from
        return [unpack(self.bin, start + i * stride) for i in range(count)]

    def mesh(self):
        """The first mesh: what the game draws of the file."""
        meshes = self._list("meshes")
        if not meshes or not isinstance(meshes[0], dict):
            raise GlbError("no mesh")
        return meshes[0]

    def primitives(self):
        return [p for p in self.mesh().get("primitives", []) if isinstance(p, dict)]

    def target_names(self):
        extras = self.mesh().get("extras", {})
        names = extras.get("targetNames", []) if isinstance(extras, dict) else []
        return [str(n) for n in names] if isinstance(names, list) else []

    def skin(self):
        """The skin of the first node that shows the first mesh with one, or None."""
        for node in self._list("nodes"):
            if isinstance(node, dict) and node.get("mesh") == 0 and "skin" in node:
                return self._item("skins", node["skin"], "skin")
        return None

    def joint_names(self):
        skin = self.skin()
        if skin is None:
            return []
        return [str(self._item("nodes", j, "joint").get("name", "")) for j in skin.get("joints", [])]

    def inverse_binds(self):
        skin = self.skin()
        if skin is None or "inverseBindMatrices" not in skin:
            return []
        return self.accessor(skin["inverseBindMatrices"])

    def triangles(self):
        total = 0
        for p in self.primitives():
            if p.get("mode", 4) != 4:
                continue
            if "indices" in p:
                total += self._item("accessors", p["indices"], "accessor").get("count", 0) // 3
            else:
                total += self._item("accessors", p["attributes"]["POSITION"], "accessor").get("count", 0) // 3
        return total

    def images(self):
        """(name, mime type, bytes or None when the image is an outside file) of every image."""
        out = []
        for i, image in enumerate(self._list("images")):
            name = image.get("name", "image %d" % i)
            if "bufferView" in image:
                view = self._item("bufferViews", image["bufferView"], "buffer view")
                start = view.get("byteOffset", 0)
                out.append((name, image.get("mimeType", ""), self.bin[start:start + view.get("byteLength", 0)]))
            else:
                out.append((name, image.get("mimeType", ""), None))
        return out

    def textured_materials(self):
        """The names of the materials that carry a base colour texture."""
        out = []
        for m in self._list("materials"):
            pbr = m.get("pbrMetallicRoughness", {})
            if isinstance(pbr, dict) and "baseColorTexture" in pbr:
                out.append(str(m.get("name", "")))
        return out

    def material_names(self):
        return [str(m.get("name", "")) for m in self._list("materials") if isinstance(m, dict)]


def png_size(data):
    """(width, height) of PNG bytes, or None when they are no PNG."""
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def jpeg_size(data):
    """(width, height) of JPEG bytes, or None when they are no JPEG."""
    if data[:2] != b"\xff\xd8":
        return None
    at = 2
    while at + 9 < len(data):
        if data[at] != 0xFF:
            return None
        marker = data[at + 1]
        size = struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[at + 5:at + 9])
            return w, h
        at += 2 + size
    return None


def png_pixels(data):
    """(width, height, channels, rows of bytes) of an 8-bit PNG, filters undone."""
    size = png_size(data)
    if size is None:
        raise GlbError("not a PNG image")
    w, h = size
    depth, colour = data[24], data[25]
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None:
        raise GlbError("a PNG image of depth %d and colour type %d is not compared" % (depth, colour))
    at, packed = 8, bytearray()
    while at + 8 <= len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        kind = data[at + 4:at + 8]
        if kind == b"IDAT":
            packed += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(bytes(packed))
    stride = w * channels
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(h):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            corner = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, channels, rows
