# plix-sandbox particle cache for Blender: a baked cache folder as a point
# cloud that reads each frame's file when Blender goes to that frame, with
# motion blur from the sparks' velocities, sparks as glowing points or as
# instances of an object, and renders with Cycles.
#
# As an add-on: Edit > Preferences > Add-ons > Install, pick this file, then
# File > Import > "plix-sandbox particle cache" and choose the cache folder.
#
# From the command line (Blender in the background):
#   blender -b -P plix_cache.py -- CACHE_DIR [--frames A-B] [--render OUT_DIR]
#           [--resolution WxH] [--samples N] [--motion-blur SHUTTER]
#           [--instance streak|card|FILE.blend:OBJECT] [--instance-size S] [--align]
#           [--save FILE.blend]
#
# The cache folder holds one binary little-endian PLY file per frame,
# frame_NNNNNN.ply, with an element "vertex" of x y z, vx vy vz (scene units
# per second; doubles, or floats in a float cache), id (int) and age (float),
# as `plix-sandbox play --cache ply` writes it.
#
# Memory and time go by the frame shown: the object's mesh holds the points of
# the current frame only, with the point attributes "velocity", "age", "id"
# and "plix_frame", read from that frame's file by a frame-change handler.
# Coordinates are turned from the sandbox's y-up axes into Blender's z-up ones
# as the file is read (x, y, z -> x, z, y; velocities alike). Geometry nodes
# move each point by velocity x (time - frame) between frames, so that Cycles
# sees the sparks move within the shutter and blurs them along their flight.

bl_info = {
    "name": "plix-sandbox particle cache",
    "author": "plix6 developers",
    "version": (2, 0, 0),
    "blender": (3, 4, 0),
    "location": "File > Import > plix-sandbox particle cache",
    "description": "Plays the per-frame PLY particle cache of plix-sandbox as a point cloud, frame by frame",
    "category": "Import-Export",
}

import math
import os
import re
import struct
import sys
from array import array

try:  # Debian's python3-numpy; without it frames are read in plain Python, slower
    import numpy
except ImportError:  # pragma: no cover - depends on the machine
    numpy = None

FRAME_FILE = re.compile(r"^frame_(-?\d+)\.ply$")
PLY_TYPES = {
    "char": "b", "int8": "b", "uchar": "B", "uint8": "B",
    "short": "h", "int16": "h", "ushort": "H", "uint16": "H",
    "int": "i", "int32": "i", "uint": "I", "uint32": "I",
    "float": "f", "float32": "f", "double": "d", "float64": "d",
}
# Colours of the sparks by normalised age: white-hot, yellow, orange, ember red.
AGE_STOPS = [
    (0.0, (255, 255, 230)),
    (0.25, (255, 225, 90)),
    (0.55, (255, 130, 30)),
    (1.0, (150, 25, 15)),
]
# The preview's view: turned 35 degrees about the scene's y axis, tipped 25
# degrees to look down, without perspective.
VIEW_YAW = 35.0
VIEW_TILT = 25.0
VIEW_MARGIN = 0.06
# Frames whose headers are read for the view box when no header names one.
VIEW_SAMPLE_FRAMES = 24
BUILT_IN_INSTANCES = ("streak", "card")


class CacheError(Exception):
    """A cache folder or file that cannot be read, with the reason."""


class CacheFrame:
    """One frame file: its points in the sandbox's coordinates, and its header
    comments. Arrays are numpy arrays when numpy is there, else array.array."""

    def __init__(self, frame, positions, velocities, ids, ages, comments):
        self.frame = frame
        self.positions = positions    # x y z per point, flat
        self.velocities = velocities  # vx vy vz per point, flat (zeros when absent)
        self.ids = ids
        self.ages = ages
        self.comments = comments      # header comment lines, without "comment "

    def __len__(self):
        return len(self.ids)


def _parse_header(path, data):
    end = data.find(b"end_header\n")
    if not data.startswith(b"ply\n") or end < 0:
        raise CacheError(f"{path}: not a PLY file (no 'ply' line or no 'end_header')")
    header = data[:end].decode("ascii", "replace").splitlines()
    if "format binary_little_endian 1.0" not in header:
        raise CacheError(f"{path}: not binary little-endian PLY")
    comments, elements = [], []
    for number, line in enumerate(header, start=1):
        words = line.split()
        if not words:
            continue
        if words[0] == "comment":
            comments.append(line[len("comment "):])
        elif words[0] == "element" and len(words) == 3:
            elements.append([words[1], int(words[2]), []])
        elif words[0] == "property" and elements:
            if len(words) != 3 or words[1] not in PLY_TYPES:
                raise CacheError(f"{path}: header line {number}: list or unknown property type: {line}")
            elements[-1][2].append((words[2], PLY_TYPES[words[1]]))
    return comments, elements, end + len(b"end_header\n")


def read_cache_comments(path):
    """The header comments of a frame file, without reading its points."""
    with open(path, "rb") as stream:
        head = b""
        while b"end_header\n" not in head:
            piece = stream.read(4096)
            if not piece or len(head) > 1 << 20:
                break
            head += piece
    return _parse_header(path, head)[0]


def read_cache_frame(path, frame):
    with open(path, "rb") as stream:
        data = stream.read()
    comments, elements, start = _parse_header(path, data)
    body = memoryview(data)[start:]
    offset = 0
    for name, count, properties in elements:
        layout = struct.Struct("<" + "".join(code for _, code in properties))
        if name != "vertex":
            offset += layout.size * count
            continue
        names = [n for n, _ in properties]
        for needed in ("x", "y", "z"):
            if needed not in names:
                raise CacheError(f"{path}: element 'vertex' has no property '{needed}'")
        size = layout.size * count
        if len(body) < offset + size:
            raise CacheError(f"{path}: {count} points announced, the file ends after "
                             f"{(len(body) - offset) // max(layout.size, 1)}")
        records = body[offset:offset + size]
        if numpy is not None:
            return _frame_with_numpy(frame, records, properties, count, comments)
        return _frame_in_python(frame, records, layout, names, comments)
    raise CacheError(f"{path}: no element 'vertex'")


def _frame_with_numpy(frame, records, properties, count, comments):
    dtype = numpy.dtype([(n, "<" + code) for n, code in properties])
    table = numpy.frombuffer(records, dtype=dtype, count=count)
    names = dtype.names
    positions = numpy.column_stack([table[c] for c in ("x", "y", "z")]).astype(numpy.float64).ravel()
    if all(c in names for c in ("vx", "vy", "vz")):
        velocities = numpy.column_stack([table[c] for c in ("vx", "vy", "vz")]).astype(numpy.float64).ravel()
    else:
        velocities = numpy.zeros(3 * count)
    ids = table["id"].astype(numpy.int32) if "id" in names else numpy.arange(count, dtype=numpy.int32)
    ages = table["age"].astype(numpy.float32) if "age" in names else numpy.zeros(count, dtype=numpy.float32)
    return CacheFrame(frame, positions, velocities, ids, ages, comments)


def _frame_in_python(frame, records, layout, names, comments):
    column = {n: i for i, n in enumerate(names)}
    positions, velocities = array("d"), array("d")
    ids, ages = array("i"), array("f")
    has_velocity = all(n in column for n in ("vx", "vy", "vz"))
    for index, record in enumerate(layout.iter_unpack(records)):
        positions.extend((record[column["x"]], record[column["y"]], record[column["z"]]))
        if has_velocity:
            velocities.extend((record[column["vx"]], record[column["vy"]], record[column["vz"]]))
        else:
            velocities.extend((0.0, 0.0, 0.0))
        ids.append(int(record[column["id"]]) if "id" in column else index)
        ages.append(record[column["age"]] if "age" in column else 0.0)
    return CacheFrame(frame, positions, velocities, ids, ages, comments)


def list_cache_frames(folder, first=None, last=None):
    """Frame numbers and files of a cache folder, in frame order."""
    if not os.path.isdir(folder):
        raise CacheError(f"{folder}: no such folder")
    found = []
    for name in os.listdir(folder):
        match = FRAME_FILE.match(name)
        if match:
            frame = int(match.group(1))
            if (first is None or frame >= first) and (last is None or frame <= last):
                found.append((frame, os.path.join(folder, name)))
    if not found:
        where = "" if first is None else f" in frames {first}-{last}"
        raise CacheError(f"{folder}: no frame_NNNNNN.ply files{where}")
    return sorted(found)


def frame_file(folder, frame):
    return os.path.join(folder, f"frame_{frame:06d}.ply")


def header_value(comments, key):
    """Numbers after `key` in the header comment 'key a b ...', or None."""
    for comment in comments:
        words = comment.split()
        if words and words[0] == key:
            try:
                return [float(w) for w in words[1:]]
            except ValueError:
                return None
    return None


def age_colour(age):
    age = min(max(age, 0.0), 1.0)
    for (a0, c0), (a1, c1) in zip(AGE_STOPS, AGE_STOPS[1:]):
        if age <= a1:
            u = (age - a0) / (a1 - a0)
            return tuple((c0[i] + (c1[i] - c0[i]) * u) / 255.0 for i in range(3))
    return tuple(c / 255.0 for c in AGE_STOPS[-1][1])


def view_axes():
    """The preview's view-plane right and up axes, in the scene's (y-up) frame."""
    yaw, tilt = math.radians(VIEW_YAW), math.radians(VIEW_TILT)
    cy, sy, ct, st = math.cos(yaw), math.sin(yaw), math.cos(tilt), math.sin(tilt)
    right = (cy, 0.0, -sy)
    up = (st * sy, ct, st * cy)
    return right, up


def project(point):
    right, up = view_axes()
    return (sum(a * b for a, b in zip(point, right)), sum(a * b for a, b in zip(point, up)))


def view_box(listed):
    """The view-plane box to frame: the one the cache's headers name (the
    preview's, fixed by the scene), else the box around the points of a few
    frames spread over the range."""
    step = max(1, len(listed) // VIEW_SAMPLE_FRAMES)
    sample = listed[::step]
    for _, path in sample:
        box = header_value(read_cache_comments(path), "view")
        if box and len(box) == 4 and all(math.isfinite(v) for v in box):
            return box
    low, high = [math.inf, math.inf], [-math.inf, -math.inf]
    for frame, path in sample:
        p = read_cache_frame(path, frame).positions
        for i in range(0, len(p), 3):
            v = project((float(p[i]), float(p[i + 1]), float(p[i + 2])))
            if all(math.isfinite(c) for c in v):
                for k in range(2):
                    low[k], high[k] = min(low[k], v[k]), max(high[k], v[k])
    if low[0] > high[0]:
        return [-1.0, -1.0, 1.0, 1.0]
    return [low[0], low[1], high[0], high[1]]


def cache_fps(listed):
    for _, path in listed[:1]:
        fps = header_value(read_cache_comments(path), "fps")
        if fps and fps[0] > 0:
            return fps[0]
    return 30.0


# ---------------------------------------------------------------- Blender side

def to_blender(vector):
    """The sandbox's y-up vector in Blender's z-up frame (the sandbox's axes
    are left-handed, Blender's right-handed: swapping y and z is the turn)."""
    return (vector[0], vector[2], vector[1])


def _swapped(flat):
    """x y z triples as x z y, as float32 for Blender."""
    if numpy is not None:
        return numpy.ascontiguousarray(flat.reshape(-1, 3)[:, (0, 2, 1)], dtype=numpy.float32).ravel()
    out = array("f", bytes(4 * len(flat)))
    out[0::3], out[1::3], out[2::3] = array("f", flat[0::3]), array("f", flat[2::3]), array("f", flat[1::3])
    return out


def fill_mesh(mesh, frame):
    """The mesh holds exactly this frame's points and their attributes."""
    mesh.clear_geometry()
    count = len(frame) if frame is not None else 0
    mesh.vertices.add(count)
    attributes = (("velocity", "FLOAT_VECTOR"), ("age", "FLOAT"), ("id", "INT"), ("plix_frame", "INT"))
    for name, kind in attributes:
        if mesh.attributes.get(name) is None:
            mesh.attributes.new(name, kind, "POINT")
    if count:
        mesh.vertices.foreach_set("co", _swapped(frame.positions))
        mesh.attributes["velocity"].data.foreach_set("vector", _swapped(frame.velocities))
        ages, ids = frame.ages, frame.ids
        mesh.attributes["age"].data.foreach_set("value", ages if numpy is None else ages.astype(numpy.float32))
        mesh.attributes["id"].data.foreach_set("value", ids if numpy is None else ids.astype(numpy.int32))
        mesh.attributes["plix_frame"].data.foreach_set("value", [frame.frame] * count)
    mesh.update()


def cache_folder_of(bpy, obj):
    return bpy.path.abspath(obj["plix_cache_folder"])


def load_frame(bpy, obj, frame):
    """Puts frame `frame` of the object's cache into its mesh (no points where
    the cache has no file for that frame); does nothing when it is there."""
    if obj.get("plix_loaded_frame") == frame and len(obj.data.vertices) == obj.get("plix_loaded_count", -1):
        return
    path = frame_file(cache_folder_of(bpy, obj), frame)
    cached = read_cache_frame(path, frame) if os.path.isfile(path) else None
    fill_mesh(obj.data, cached)
    obj["plix_loaded_frame"] = frame
    obj["plix_loaded_count"] = len(obj.data.vertices)


# The frame a render shows, while it renders: Cycles visits the times around
# it for motion blur, and those must move the same points, not load others.
_rendering = {"frame": None}


def _cache_objects(scene):
    return [obj for obj in scene.objects if "plix_cache_folder" in obj and obj.type == "MESH"]


def _frame_to_show(scene):
    if _rendering["frame"] is not None:
        return _rendering["frame"]
    return int(math.floor(scene.frame_current + scene.frame_subframe + 0.5))


def _on_frame_change(scene, *_):
    import bpy
    for obj in _cache_objects(scene):
        try:
            load_frame(bpy, obj, _frame_to_show(scene))
        except (CacheError, OSError) as error:
            print(f"plix_cache: {error}", file=sys.stderr)


def _on_load(*_):
    import bpy
    for scene in bpy.data.scenes:
        _on_frame_change(scene)


def _on_render_pre(scene, *_):
    _rendering["frame"] = scene.frame_current
    _on_frame_change(scene)


def _on_render_end(scene, *_):
    _rendering["frame"] = None


def install_handlers(bpy):
    """Frame changes load frames; renders hold their frame. Safe to call again."""
    from bpy.app.handlers import persistent
    for function in (_on_frame_change, _on_load, _on_render_pre, _on_render_end):
        persistent(function)
    handlers = bpy.app.handlers
    pairs = ((handlers.frame_change_pre, _on_frame_change), (handlers.load_post, _on_load),
             (handlers.render_pre, _on_render_pre), (handlers.render_post, _on_render_end),
             (handlers.render_cancel, _on_render_end))
    for handler_list, function in pairs:
        if function not in handler_list:
            handler_list.append(function)


def remove_handlers(bpy):
    handlers = bpy.app.handlers
    for handler_list in (handlers.frame_change_pre, handlers.load_post, handlers.render_pre,
                         handlers.render_post, handlers.render_cancel):
        for function in (_on_frame_change, _on_load, _on_render_pre, _on_render_end):
            while function in handler_list:
                handler_list.remove(function)


def spark_material(bpy, name, attribute_type="GEOMETRY"):
    """Glowing, coloured by the spark's age; `attribute_type` INSTANCER reads
    the age of the point an instance stands on."""
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    nodes, links = material.node_tree.nodes, material.node_tree.links
    nodes.clear()
    attribute = nodes.new("ShaderNodeAttribute")
    attribute.attribute_type = attribute_type
    attribute.attribute_name = "age"
    ramp = nodes.new("ShaderNodeValToRGB")
    elements = ramp.color_ramp.elements
    while len(elements) < len(AGE_STOPS):
        elements.new(0.5)
    for element, (age, colour) in zip(elements, AGE_STOPS):
        element.position = age
        element.color = tuple(c / 255.0 for c in colour) + (1.0,)
    emission = nodes.new("ShaderNodeEmission")
    emission.inputs["Strength"].default_value = 2.0
    output = nodes.new("ShaderNodeOutputMaterial")
    links.new(attribute.outputs["Fac"], ramp.inputs["Fac"])
    links.new(ramp.outputs["Color"], emission.inputs["Color"])
    links.new(emission.outputs["Emission"], output.inputs["Surface"])
    return material


def socket(sockets, name):
    """The socket of that name that the node's current data type shows (some
    nodes have one socket of the name per data type)."""
    return next(s for s in sockets if s.name == name and s.enabled)


def built_in_instance(bpy, kind, size):
    """A streak (a thin cone along +Z, its tip ahead) or a card (a square
    facing +Z), `size` long, as an object of its own kept out of the scene."""
    mesh = bpy.data.meshes.new(f"plix {kind}")
    if kind == "streak":
        ring = 6
        verts = [(0.0, 0.0, size * 0.5)]
        verts += [(size * 0.08 * math.cos(2 * math.pi * k / ring), size * 0.08 * math.sin(2 * math.pi * k / ring),
                   -size * 0.5) for k in range(ring)]
        faces = [(0, 1 + k, 1 + (k + 1) % ring) for k in range(ring)]
        faces.append(tuple(range(ring, 0, -1)))
    else:
        h = size * 0.5
        verts = [(-h, -h, 0.0), (h, -h, 0.0), (h, h, 0.0), (-h, h, 0.0)]
        faces = [(0, 1, 2, 3)]
    mesh.from_pydata(verts, [], faces)
    mesh.update()
    return bpy.data.objects.new(f"plix {kind}", mesh)


def instance_from_blend(bpy, spec):
    """FILE.blend:OBJECT, appended from the file."""
    path, _, name = spec.rpartition(":")
    if not path.endswith(".blend") or not name:
        raise CacheError(f"--instance {spec}: expected streak, card or FILE.blend:OBJECT")
    if not os.path.isfile(path):
        raise CacheError(f"--instance {spec}: {path} does not exist")
    with bpy.data.libraries.load(path, link=False) as (source, target):
        if name not in source.objects:
            raise CacheError(f"--instance {spec}: {path} has no object '{name}' (its objects: "
                             f"{', '.join(source.objects[:20])})")
        target.objects = [name]
    return target.objects[0]


def spark_nodes(bpy, name, material, radius, fps, instance=None, instance_size=1.0, align=False):
    """Geometry nodes: each point moved by velocity x (time - its frame) /
    fps, so that between frames (in a shutter) it flies on; then small
    spheres of `radius`, or `instance` on every point, scaled down as the spark
    ages and, with `align`, its +Z turned along the velocity."""
    tree = bpy.data.node_groups.new(name, "GeometryNodeTree")
    tree.inputs.new("NodeSocketGeometry", "Geometry")
    tree.outputs.new("NodeSocketGeometry", "Geometry")
    nodes, links = tree.nodes, tree.links
    group_in = nodes.new("NodeGroupInput")
    group_out = nodes.new("NodeGroupOutput")

    def named(attribute, data_type):
        node = nodes.new("GeometryNodeInputNamedAttribute")
        node.data_type = data_type
        node.inputs["Name"].default_value = attribute
        return socket(node.outputs, "Attribute")

    velocity = named("velocity", "FLOAT_VECTOR")
    frame_of_point = named("plix_frame", "INT")
    scene_time = nodes.new("GeometryNodeInputSceneTime")
    elapsed = nodes.new("ShaderNodeMath")
    elapsed.operation = "SUBTRACT"
    links.new(scene_time.outputs["Frame"], elapsed.inputs[0])
    links.new(frame_of_point, elapsed.inputs[1])
    seconds = nodes.new("ShaderNodeMath")
    seconds.operation = "DIVIDE"
    seconds.name = "plix seconds"
    links.new(elapsed.outputs[0], seconds.inputs[0])
    seconds.inputs[1].default_value = fps
    offset = nodes.new("ShaderNodeVectorMath")
    offset.operation = "SCALE"
    links.new(velocity, offset.inputs["Vector"])
    links.new(seconds.outputs[0], socket(offset.inputs, "Scale"))
    move = nodes.new("GeometryNodeSetPosition")
    links.new(group_in.outputs["Geometry"], move.inputs["Geometry"])
    links.new(offset.outputs["Vector"], move.inputs["Offset"])

    if instance is None:
        to_points = nodes.new("GeometryNodeMeshToPoints")
        to_points.name = "plix radius"
        to_points.inputs["Radius"].default_value = radius
        links.new(move.outputs["Geometry"], to_points.inputs["Mesh"])
        shaped = to_points.outputs["Points"]
    else:
        to_points = nodes.new("GeometryNodeMeshToPoints")
        links.new(move.outputs["Geometry"], to_points.inputs["Mesh"])
        info = nodes.new("GeometryNodeObjectInfo")
        info.inputs["Object"].default_value = instance
        on_points = nodes.new("GeometryNodeInstanceOnPoints")
        links.new(to_points.outputs["Points"], on_points.inputs["Points"])
        links.new(info.outputs["Geometry"], on_points.inputs["Instance"])
        # Scale: full size when born, a quarter when its life is over.
        age = named("age", "FLOAT")
        shrink = nodes.new("ShaderNodeMapRange")
        shrink.clamp = True
        links.new(age, shrink.inputs["Value"])
        shrink.inputs["To Min"].default_value = instance_size
        shrink.inputs["To Max"].default_value = instance_size * 0.25
        links.new(shrink.outputs["Result"], socket(on_points.inputs, "Scale"))
        if align:
            turn = nodes.new("FunctionNodeAlignEulerToVector")
            turn.axis = "Z"
            links.new(velocity, turn.inputs["Vector"])
            links.new(turn.outputs["Rotation"], on_points.inputs["Rotation"])
        # The instances carry the point's age for the material.
        capture = nodes.new("GeometryNodeStoreNamedAttribute")
        capture.data_type = "FLOAT"
        capture.domain = "INSTANCE"
        capture.inputs["Name"].default_value = "age"
        links.new(on_points.outputs["Instances"], capture.inputs["Geometry"])
        links.new(age, socket(capture.inputs, "Value"))
        shaped = capture.outputs["Geometry"]
    set_material = nodes.new("GeometryNodeSetMaterial")
    set_material.inputs["Material"].default_value = material
    links.new(shaped, set_material.inputs["Geometry"])
    links.new(set_material.outputs["Geometry"], group_out.inputs["Geometry"])
    return tree


def place_camera(bpy, scene, box):
    """An orthographic camera that sees what the preview sees, margin included."""
    from mathutils import Matrix, Vector
    right, up = view_axes()
    right_b, up_b = Vector(to_blender(right)), Vector(to_blender(up))
    back_b = right_b.cross(up_b)  # the camera looks along -back
    centre = (box[0] + box[2]) / 2.0, (box[1] + box[3]) / 2.0
    span = max(box[2] - box[0], 1e-6), max(box[3] - box[1], 1e-6)
    width, height = scene.render.resolution_x, scene.render.resolution_y
    # The preview's scale in pixels per unit; the camera shows width / scale.
    scale = min(width * (1 - 2 * VIEW_MARGIN) / span[0], height * (1 - 2 * VIEW_MARGIN) / span[1])
    reach = max(span) * 4.0 + 10.0
    camera_data = bpy.data.cameras.new("plix camera")
    camera_data.type = "ORTHO"
    camera_data.sensor_fit = "HORIZONTAL"
    camera_data.ortho_scale = width / scale
    camera_data.clip_start = 0.01
    camera_data.clip_end = reach * 2.0
    camera = bpy.data.objects.new("plix camera", camera_data)
    location = right_b * centre[0] + up_b * centre[1] + back_b * reach
    rotation = Matrix((right_b, up_b, back_b)).transposed()
    camera.matrix_world = Matrix.Translation(location) @ rotation.to_4x4()
    scene.collection.objects.link(camera)
    scene.camera = camera
    return camera


def import_cache(bpy, folder, first=None, last=None, context_scene=None, report=print, instance=None,
                 instance_size=None, align=False):
    """Adds the cache folder to the scene as a point object that shows the
    current frame's file; returns the object. Reads only the headers of a few
    frames (the view box and rate) and the current frame's points."""
    listed = list_cache_frames(folder, first, last)
    scene = context_scene or bpy.context.scene
    name = os.path.basename(os.path.normpath(folder)) or "sparks"
    box = view_box(listed)
    fps = cache_fps(listed)
    radius = max(box[2] - box[0], box[3] - box[1], 1e-3) / 500.0
    # `instance`: streak or card (built here, `instance_size` long), an
    # object, or FILE.blend:OBJECT; an object is scaled by `instance_size`.
    instanced, scale = None, instance_size or 1.0
    if instance in BUILT_IN_INSTANCES:
        size = instance_size or max(box[2] - box[0], box[3] - box[1], 1e-3) / 60.0
        instanced, scale = built_in_instance(bpy, instance, size), 1.0
    elif isinstance(instance, str):
        instanced = instance_from_blend(bpy, instance)
    elif instance is not None:
        instanced = instance
    material = spark_material(bpy, "plix spark", "GEOMETRY" if instanced is None else "INSTANCER")
    mesh = bpy.data.meshes.new(f"plix sparks {name}")
    mesh.materials.append(material)
    obj = bpy.data.objects.new("plix sparks", mesh)
    obj["plix_cache_folder"] = os.path.abspath(folder)
    obj["plix_view_box"] = box
    obj["plix_fps"] = fps
    modifier = obj.modifiers.new("plix sparks", "NODES")
    modifier.node_group = spark_nodes(bpy, "plix sparks", material, radius, fps, instanced, scale, align)
    scene.collection.objects.link(obj)
    scene.frame_start, scene.frame_end = listed[0][0], listed[-1][0]
    scene.render.fps = max(1, round(fps))
    scene.render.fps_base = scene.render.fps / fps
    install_handlers(bpy)
    scene.frame_set(listed[0][0])
    load_frame(bpy, obj, listed[0][0])
    report(f"plix_cache: {len(listed)} frames ({listed[0][0]}-{listed[-1][0]}) of {folder}, read frame by frame")
    return obj


def set_motion_blur(scene, obj, shutter):
    """Cycles blurs the sparks over `shutter` frames centred on the frame."""
    scene.render.use_motion_blur = shutter > 0
    if shutter > 0:
        scene.render.motion_blur_shutter = shutter
        scene.cycles.motion_blur_position = "CENTER"
        obj.cycles.use_motion_blur = True
        obj.cycles.use_deform_motion = True


def prepare_render(bpy, scene, obj, resolution, samples, motion_blur=0.0):
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = samples
    scene.cycles.use_denoising = False
    scene.render.resolution_x, scene.render.resolution_y = resolution
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = "PNG"
    scene.render.film_transparent = False
    scene.view_settings.view_transform = "Standard"  # colours as the preview's, not Filmic's
    world = scene.world or bpy.data.worlds.new("plix world")
    scene.world = world
    world.use_nodes = True
    background = world.node_tree.nodes.get("Background")
    if background is not None:
        background.inputs["Color"].default_value = (0.004, 0.004, 0.008, 1.0)
        background.inputs["Strength"].default_value = 1.0
    camera = place_camera(bpy, scene, list(obj["plix_view_box"]))
    # Sparks about two pixels across, as the preview draws them.
    radius = obj.modifiers["plix sparks"].node_group.nodes.get("plix radius")
    if radius is not None:
        radius.inputs["Radius"].default_value = camera.data.ortho_scale / scene.render.resolution_x
    set_motion_blur(scene, obj, motion_blur)


def render_frames(bpy, scene, out_folder, report=print):
    os.makedirs(out_folder, exist_ok=True)
    frames = range(scene.frame_start, scene.frame_end + 1)
    for number, frame in enumerate(frames, start=1):
        scene.frame_set(frame)
        target = os.path.join(out_folder, f"frame_{frame:06d}.png")
        partial = os.path.join(out_folder, f".frame_{frame:06d}.partial.png")
        scene.render.filepath = partial
        bpy.ops.render.render(write_still=True)
        os.replace(partial, target)  # a picture appears whole or not at all
        report(f"plix_cache: rendered frame {frame} ({number} of {len(frames)}) to {target}")


def save_blend(bpy, obj, path):
    """Saves the scene as an artist opens it: the cache by a path relative to
    the .blend file, so the two move together."""
    path = os.path.abspath(path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    folder = obj["plix_cache_folder"]
    try:
        obj["plix_cache_folder"] = bpy.path.relpath(folder, start=os.path.dirname(path))
    except ValueError:  # another drive on Windows: stays absolute
        pass
    bpy.ops.wm.save_as_mainfile(filepath=path, relative_remap=True)


# ------------------------------------------------------------- the add-on

def _operator_class():
    import bpy
    from bpy.props import BoolProperty, FloatProperty, StringProperty
    from bpy_extras.io_utils import ImportHelper

    class ImportPlixCache(bpy.types.Operator, ImportHelper):
        """Import a plix-sandbox particle cache folder as a point cloud read frame by frame"""
        bl_idname = "import_scene.plix_cache"
        bl_label = "Import plix-sandbox particle cache"
        bl_options = {"REGISTER", "UNDO"}
        filename_ext = ".ply"
        filter_glob: StringProperty(default="frame_*.ply", options={"HIDDEN"})
        motion_blur: FloatProperty(name="Motion blur shutter (frames)", default=0.0, min=0.0, max=2.0,
                                   description="Turn Cycles' motion blur on with this shutter; 0 leaves it off")
        instance: StringProperty(name="Instance", default="",
                                 description="streak, card, or the name of an object of this file to put on "
                                             "every spark; empty: glowing points")
        align: BoolProperty(name="Turn along the velocity", default=False)

        def execute(self, context):
            path = self.filepath
            folder = path if os.path.isdir(path) else os.path.dirname(path)
            try:
                instance = self.instance or None
                if instance is not None and instance not in BUILT_IN_INSTANCES:
                    instance = bpy.data.objects.get(self.instance)
                    if instance is None:
                        raise CacheError(f"no object named '{self.instance}' in this file")
                obj = import_cache(bpy, folder, context_scene=context.scene,
                                   report=lambda text: self.report({"INFO"}, text), instance=instance,
                                   align=self.align)
                set_motion_blur(context.scene, obj, self.motion_blur)
            except (CacheError, OSError) as error:
                self.report({"ERROR"}, str(error))
                return {"CANCELLED"}
            return {"FINISHED"}

    return ImportPlixCache


_registered = []


def _menu_entry(self, context):
    self.layout.operator("import_scene.plix_cache", text="plix-sandbox particle cache")


def register():
    import bpy
    cls = _operator_class()
    bpy.utils.register_class(cls)
    _registered.append(cls)
    bpy.types.TOPBAR_MT_file_import.append(_menu_entry)
    install_handlers(bpy)


def unregister():
    import bpy
    bpy.types.TOPBAR_MT_file_import.remove(_menu_entry)
    while _registered:
        bpy.utils.unregister_class(_registered.pop())
    remove_handlers(bpy)


# ------------------------------------------------------------- command line

def parse_command_line(argv):
    import argparse
    parser = argparse.ArgumentParser(
        prog="blender -b -P plix_cache.py --",
        description="Play a plix-sandbox particle cache folder in Blender, frame by frame, and render it with "
                    "Cycles.")
    parser.add_argument("cache", help="folder of frame_NNNNNN.ply files (plix-sandbox play --cache ply)")
    parser.add_argument("--frames", help="frames A-B to use (default: every frame in the folder)")
    parser.add_argument("--render", metavar="OUT_DIR", help="render each frame to OUT_DIR/frame_NNNNNN.png")
    parser.add_argument("--resolution", default="640x480", help="picture size WxH (default 640x480)")
    parser.add_argument("--samples", type=int, default=32, help="Cycles samples per pixel (default 32)")
    parser.add_argument("--motion-blur", type=float, default=0.0, metavar="SHUTTER",
                        help="motion blur with a shutter of SHUTTER frames, centred on the frame (0.5 is a "
                             "half-frame shutter; default 0: off)")
    parser.add_argument("--instance", metavar="KIND",
                        help="put an object on every spark: streak, card, or FILE.blend:OBJECT")
    parser.add_argument("--instance-size", type=float, metavar="S",
                        help="size of a built-in instance in scene units, or the scale of an object of "
                             "a .blend (default: a sixtieth of the view for streak and card, 1 for an object)")
    parser.add_argument("--align", action="store_true", help="turn each instance's +Z along the spark's velocity")
    parser.add_argument("--save", metavar="FILE", help="save the scene as a .blend file (the cache by relative path)")
    args = parser.parse_args(argv)
    args.first = args.last = None
    if args.frames is not None:
        match = re.fullmatch(r"(-?\d+)-(-?\d+)|(-?\d+)", args.frames)
        if not match:
            parser.error(f"--frames {args.frames}: expected A-B or A, e.g. 0-89")
        if match.group(3) is not None:
            args.first = args.last = int(match.group(3))
        else:
            args.first, args.last = int(match.group(1)), int(match.group(2))
        if args.first > args.last:
            parser.error(f"--frames {args.frames}: the first frame is after the last")
    match = re.fullmatch(r"(\d+)x(\d+)", args.resolution)
    if not match or not (4 <= int(match.group(1)) <= 16384 and 4 <= int(match.group(2)) <= 16384):
        parser.error(f"--resolution {args.resolution}: expected WxH between 4 and 16384, e.g. 640x480")
    args.resolution = (int(match.group(1)), int(match.group(2)))
    if not 1 <= args.samples <= 65536:
        parser.error(f"--samples {args.samples}: expected 1 to 65536")
    if not (math.isfinite(args.motion_blur) and 0.0 <= args.motion_blur <= 2.0):
        parser.error(f"--motion-blur {args.motion_blur}: expected a shutter of 0 to 2 frames")
    if args.instance_size is not None and not (math.isfinite(args.instance_size) and args.instance_size > 0):
        parser.error(f"--instance-size {args.instance_size}: expected a size above 0")
    if args.align and args.instance is None:
        parser.error("--align turns instances: give --instance too")
    return args


def main(argv):
    import bpy
    args = parse_command_line(argv)
    scene = bpy.context.scene
    # Start from an empty scene: the startup file's cube, light and camera
    # would stand in the sparks' way.
    for obj in list(scene.objects):
        bpy.data.objects.remove(obj, do_unlink=True)
    obj = import_cache(bpy, args.cache, args.first, args.last, scene, instance=args.instance,
                       instance_size=args.instance_size, align=args.align)
    print(f"plix_cache: frames {scene.frame_start}-{scene.frame_end} from {args.cache}, "
          f"{len(obj.data.vertices)} points in frame {scene.frame_start}")
    prepare_render(bpy, scene, obj, args.resolution, args.samples, args.motion_blur)
    if args.save:
        save_blend(bpy, obj, args.save)
        print(f"plix_cache: saved {args.save}")
    if args.render:
        render_frames(bpy, scene, args.render)


def _script_arguments():
    return sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []


if __name__ == "__main__":
    try:
        main(_script_arguments())
    except CacheError as error:
        print(f"plix_cache: {error}", file=sys.stderr)
        sys.exit(1)
