"""A glTF 2.0 reader written from the format as Khronos defines it, to check pencil-render's
files by other means than its own: reads .glb and .gltf (buffer in a data URI), accessors (sparse
ones too), the node tree, and the animation's channels sampled at any time (LINEAR: lerp,
and slerp for rotations), and gives each node's world matrix and each mesh node's vertices
in the world, morph targets weighted."""
import base64
import json
import math
import struct

COMPONENTS = {5126: ("f", 4), 5125: ("I", 4), 5123: ("H", 2), 5121: ("B", 1)}
SIZES = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}


def read_file(path):
    """The JSON and the binary buffer of a .glb or .gltf file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] == b"glTF":
        magic, version, length = struct.unpack_from("<4sII", data, 0)
        assert (version, length) == (2, len(data))
        json_length, json_type = struct.unpack_from("<II", data, 12)
        assert json_type == 0x4E4F534A
        gltf = json.loads(data[20:20 + json_length])
        at = 20 + json_length
        binary_length, binary_type = struct.unpack_from("<II", data, at)
        assert binary_type == 0x004E4942
        return gltf, data[at + 8:at + 8 + binary_length]
    gltf = json.loads(data)
    uri = gltf["buffers"][0]["uri"]
    return gltf, base64.b64decode(uri[uri.index(",") + 1:])


def multiply(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def trs_matrix(t, q, s):
    x, y, z, w = q
    r = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
         [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
         [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
    return [[r[i][0] * s[0], r[i][1] * s[1], r[i][2] * s[2], t[i]] for i in range(3)] + \
        [[0, 0, 0, 1]]


def slerp(a, b, t):
    d = sum(x * y for x, y in zip(a, b))
    if d < 0:
        b, d = [-x for x in b], -d
    if d > 0.9995:
        mixed = [x + t * (y - x) for x, y in zip(a, b)]
    else:
        theta = math.acos(d)
        ka, kb = math.sin((1 - t) * theta) / math.sin(theta), math.sin(t * theta) / math.sin(theta)
        mixed = [ka * x + kb * y for x, y in zip(a, b)]
    length = math.sqrt(sum(x * x for x in mixed))
    return [x / length for x in mixed]


class Gltf:
    def __init__(self, path):
        self.json, self.buffer = read_file(path)
        self.nodes = self.json["nodes"]
        self.parent = {}
        for n, node in enumerate(self.nodes):
            for child in node.get("children", []):
                self.parent[child] = n
        self.by_name = {node["name"]: n for n, node in enumerate(self.nodes)}

    def accessor(self, index):
        """The accessor's elements, each a tuple."""
        a = self.json["accessors"][index]
        code, size = COMPONENTS[a["componentType"]]
        width = SIZES[a["type"]]
        if "bufferView" in a:
            view = self.json["bufferViews"][a["bufferView"]]
            at = view.get("byteOffset", 0) + a.get("byteOffset", 0)
            stride = view.get("byteStride", size * width)
            values = [struct.unpack_from("<" + code * width, self.buffer, at + k * stride)
                      for k in range(a["count"])]
        else:
            values = [(0,) * width] * a["count"]
        if "sparse" in a:
            sparse = a["sparse"]
            values = list(values)
            indices = sparse["indices"]
            view = self.json["bufferViews"][indices["bufferView"]]
            icode, isize = COMPONENTS[indices["componentType"]]
            where = struct.unpack_from("<" + icode * sparse["count"], self.buffer,
                                       view.get("byteOffset", 0) + indices.get("byteOffset", 0))
            view = self.json["bufferViews"][sparse["values"]["bufferView"]]
            given = struct.unpack_from("<" + code * width * sparse["count"], self.buffer,
                                       view.get("byteOffset", 0)
                                       + sparse["values"].get("byteOffset", 0))
            for k, element in enumerate(where):
                values[element] = tuple(given[k * width:(k + 1) * width])
        return values

    def sampled(self, time):
        """Each animated node's path and its value at time: {(node, path): value}."""
        values = {}
        for animation in self.json.get("animations", []):
            for channel in animation["channels"]:
                sampler = animation["samplers"][channel["sampler"]]
                assert sampler.get("interpolation", "LINEAR") == "LINEAR"
                times = [t[0] for t in self.accessor(sampler["input"])]
                output = self.accessor(sampler["output"])
                path = channel["target"]["path"]
                per_key = len(output) // len(times)
                keys = [output[k * per_key:(k + 1) * per_key] for k in range(len(times))]
                if time <= times[0]:
                    value = keys[0]
                elif time >= times[-1]:
                    value = keys[-1]
                else:
                    k = max(i for i, t in enumerate(times) if t <= time)
                    u = (time - times[k]) / (times[k + 1] - times[k])
                    if path == "rotation":
                        value = [slerp(keys[k][0], keys[k + 1][0], u)]
                    else:
                        value = [[x + u * (y - x) for x, y in zip(a, b)]
                                 for a, b in zip(keys[k], keys[k + 1])]
                if path == "weights":
                    value = [element[0] for element in value]
                else:
                    value = list(value[0])
                values[(channel["target"]["node"], path)] = value
        return values

    def world_matrices(self, time=None):
        sampled = self.sampled(time) if time is not None else {}
        local = []
        for n, node in enumerate(self.nodes):
            if "matrix" in node:
                m = node["matrix"]
                local.append([[m[c * 4 + r] for c in range(4)] for r in range(4)])
                continue
            t = sampled.get((n, "translation"), node.get("translation", [0, 0, 0]))
            q = sampled.get((n, "rotation"), node.get("rotation", [0, 0, 0, 1]))
            s = sampled.get((n, "scale"), node.get("scale", [1, 1, 1]))
            local.append(trs_matrix(t, q, s))
        world = {}

        def place(n):
            if n not in world:
                above = self.parent.get(n)
                world[n] = local[n] if above is None else multiply(place(above), local[n])
            return world[n]
        for n in range(len(self.nodes)):
            place(n)
        return world, sampled

    def world_vertices(self, time=None):
        """Each mesh node's vertices in the world, primitive after primitive: {name: [...]}."""
        world, sampled = self.world_matrices(time)
        placed = {}
        for n, node in enumerate(self.nodes):
            if "mesh" not in node:
                continue
            mesh = self.json["meshes"][node["mesh"]]
            weights = sampled.get((n, "weights"), node.get("weights", mesh.get("weights", [])))
            m = world[n]
            points = []
            for primitive in mesh["primitives"]:
                positions = [list(p) for p in self.accessor(primitive["attributes"]["POSITION"])]
                for weight, target in zip(weights, primitive.get("targets", [])):
                    if weight:
                        for p, move in zip(positions, self.accessor(target["POSITION"])):
                            for i in range(3):
                                p[i] += weight * move[i]
                points += [tuple(sum(m[r][c] * p[c] for c in range(3)) + m[r][3]
                                 for r in range(3)) for p in positions]
            placed[node["name"]] = points
        return placed

    def triangles_through_nodes(self):
        """The triangles the nodes draw, each mesh counted at every node that draws it, and
        how many of them have two corners at one point (and so show nothing)."""
        count = degenerate = 0
        for node in self.nodes:
            if "mesh" not in node:
                continue
            for primitive in self.json["meshes"][node["mesh"]]["primitives"]:
                positions = self.accessor(primitive["attributes"]["POSITION"])
                corners = [i[0] for i in self.accessor(primitive["indices"])]
                for k in range(0, len(corners), 3):
                    a, b, c = (positions[i] for i in corners[k:k + 3])
                    count += 1
                    degenerate += a == b or b == c or c == a
        return count, degenerate

    def ancestors(self, name):
        names, n = [], self.parent.get(self.by_name[name])
        while n is not None:
            names.append(self.nodes[n]["name"])
            n = self.parent.get(n)
        return names
