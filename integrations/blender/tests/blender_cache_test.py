# Checks of a baked particle cache in the real Blender, run headless:
#   blender -b --factory-startup --python-exit-code 1 -P blender_cache_test.py -- CHECK CACHE_DIR [ARGS]
#
#   stock    CACHE_DIR [SUMMARY.json]  Blender's own PLY importer reads every frame file, finds
#                                      one vertex per spark in flight, keeps the file's y-up
#                                      coordinates and none of age, velocity, id
#   addon    CACHE_DIR                 the add-on, registered as Blender registers it, imports
#                                      the folder and holds only the current frame's points:
#                                      the stock importer's turned z-up, with age, velocity, id
#   render   CACHE_DIR OUT_DIR FRAME   the command line renders one frame; the picture shows
#                                      glowing sparks on a dark ground
#   blur     WORK_DIR                  sparks flying along x render as short dots without
#                                      motion blur and as streaks along x with it
#   instance CACHE_DIR OUT_DIR FRAME   streaks turned along the velocity instead of points,
#                                      age-coloured; saved to a .blend that a new Blender opens
#                                      and plays from the cache by its relative path
#
# A failed check raises, so Blender exits 1 and the message names the frame.
import json
import math
import os
import struct
import subprocess
import sys

import bpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import plix_cache  # noqa: E402  (the add-on, beside this folder)


def fail(message):
    raise AssertionError(message)


def header_count(path):
    with open(path, "rb") as stream:
        for line in stream:
            if line.startswith(b"element vertex "):
                return int(line.split()[2])
            if line.startswith(b"end_header"):
                break
    fail(f"{path}: no 'element vertex' line")


def clear_scene():
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj, do_unlink=True)
    for mesh in list(bpy.data.meshes):
        bpy.data.meshes.remove(mesh)


def stock_import(path):
    """The mesh that Blender's stock PLY importer makes of one file."""
    clear_scene()
    result = bpy.ops.import_mesh.ply(filepath=path)
    if result != {"FINISHED"}:
        fail(f"{path}: the stock PLY importer answered {result}")
    meshes = [o for o in bpy.context.scene.objects if o.type == "MESH"]
    if len(meshes) != 1:
        fail(f"{path}: the stock PLY importer made {len(meshes)} mesh objects, expected 1")
    return meshes[0].data


def raw_points(path):
    """x, y, z of every vertex as the file holds them, with the add-on's reader."""
    cached = plix_cache.read_cache_frame(path, 0)
    p = cached.positions
    return [(float(p[i]), float(p[i + 1]), float(p[i + 2])) for i in range(0, len(p), 3)], cached


def close(a, b):
    return all(abs(x - y) <= 1e-5 * max(1.0, abs(y)) for x, y in zip(a, b))


def check_stock(cache, summary=None):
    in_flight = {}
    if summary:
        with open(summary) as stream:
            for frame in json.load(stream)["frames"]:
                in_flight[frame["frame"]] = frame["in_flight"]
    frames = plix_cache.list_cache_frames(cache)
    for number, (frame, path) in enumerate(frames):
        expected = in_flight.get(frame, header_count(path))
        mesh = stock_import(path)
        if len(mesh.vertices) != expected:
            fail(f"{path}: the stock importer found {len(mesh.vertices)} vertices, {expected} sparks are in flight")
        if number % 10 == 0:
            # What the docs say of it: the points as the file holds them (y
            # up, not turned), and none of the sparks' own values.
            kept = [a.name for a in mesh.attributes if a.name in ("age", "velocity", "vx", "id")]
            if kept:
                fail(f"{path}: the stock importer now keeps {kept}; say so in docs/blender.md")
            points, _ = raw_points(path)
            for k, vertex in enumerate(mesh.vertices):
                if not close(tuple(vertex.co), points[k]):
                    fail(f"{path}: the stock importer put point {k} at {tuple(vertex.co)}, the file holds {points[k]}")
    if in_flight and sorted(in_flight) != [f for f, _ in frames]:
        fail(f"{cache}: frames {sorted(in_flight)[:3]}... in the summary, {[f for f, _ in frames][:3]}... on disk")
    print(f"stock importer: {len(frames)} frames read, vertex counts match, y-up coordinates, no spark values")


def mesh_values(mesh):
    count = len(mesh.vertices)
    co, velocity = [0.0] * (3 * count), [0.0] * (3 * count)
    ages, ids, frame_of = [0.0] * count, [0] * count, [0] * count
    mesh.vertices.foreach_get("co", co)
    mesh.attributes["velocity"].data.foreach_get("vector", velocity)
    mesh.attributes["age"].data.foreach_get("value", ages)
    mesh.attributes["id"].data.foreach_get("value", ids)
    mesh.attributes["plix_frame"].data.foreach_get("value", frame_of)
    return co, velocity, ages, ids, frame_of


def check_addon(cache):
    frames = plix_cache.list_cache_frames(cache)
    stock_points = {frame: [tuple(v.co) for v in stock_import(path).vertices] for frame, path in frames[::10]}
    plix_cache.register()
    try:
        clear_scene()
        result = bpy.ops.import_scene.plix_cache(filepath=cache)
        if result != {"FINISHED"}:
            fail(f"{cache}: the add-on's import answered {result}")
        objects = [o for o in bpy.context.scene.objects if o.name.startswith("plix sparks")]
        if len(objects) != 1:
            fail(f"{cache}: the add-on made {len(objects)} point objects, expected 1")
        obj = objects[0]
        for name, kind in (("age", "FLOAT"), ("velocity", "FLOAT_VECTOR"), ("id", "INT"), ("plix_frame", "INT")):
            attribute = obj.data.attributes.get(name)
            if attribute is None or attribute.data_type != kind or attribute.domain != "POINT":
                fail(f"{cache}: the imported mesh has no point attribute '{name}' of type {kind}")
        # Going to a frame puts exactly that frame's file into the mesh: the
        # stock importer's points turned z-up, the file's values.
        for frame, path in frames[::10]:
            bpy.context.scene.frame_set(frame)
            co, velocity, ages, ids, frame_of = mesh_values(obj.data)
            stock = stock_points[frame]
            points, cached = raw_points(path)
            if len(obj.data.vertices) != len(stock):
                fail(f"{path}: the add-on holds {len(obj.data.vertices)} points at frame {frame}, "
                     f"the stock importer {len(stock)}")
            for k in range(len(points)):
                a = stock[k]
                if not close(co[3 * k:3 * k + 3], (a[0], a[2], a[1])):
                    fail(f"{path}: point {k} at {tuple(a)} by the stock importer (y up), "
                         f"{co[3 * k:3 * k + 3]} by the add-on (z up)")
                v = cached.velocities[3 * k:3 * k + 3]
                if not close(velocity[3 * k:3 * k + 3], (float(v[0]), float(v[2]), float(v[1]))):
                    fail(f"{path}: point {k} velocity {velocity[3 * k:3 * k + 3]}, the file {list(v)}")
                if ids[k] != int(cached.ids[k]) or ages[k] != struct.unpack("f", struct.pack("f", cached.ages[k]))[0]:
                    fail(f"{path}: point {k} has id {ids[k]} age {ages[k]}, the file {cached.ids[k]} {cached.ages[k]}")
                if frame_of[k] != frame:
                    fail(f"{path}: point {k} is marked frame {frame_of[k]}")
        print(f"add-on: {len(frames[::10])} frames gone to, each holding its own file's points only")
    finally:
        plix_cache.unregister()


def lit_pixels(picture):
    """The lit pixels of a render as a set of (x, y), and its size."""
    image = bpy.data.images.load(picture)
    width, height = image.size
    pixels = list(image.pixels)
    lit = set()
    for i in range(0, len(pixels), 4):
        if max(pixels[i:i + 3]) > 0.2:
            lit.add(((i // 4) % width, (i // 4) // width))
    return lit, width, height


def run_command(cache, out, frame, *extra):
    script = os.path.join(os.path.dirname(HERE), "plix_cache.py")
    command = [bpy.app.binary_path, "-b", "--factory-startup", "--python-exit-code", "1", "-P", script, "--",
               cache, "--frames", f"{frame}-{frame}", "--render", out, *extra]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        fail(f"the render command exited {done.returncode}:\n{done.stdout[-3000:]}")
    picture = os.path.join(out, f"frame_{int(frame):06d}.png")
    if not os.path.isfile(picture):
        fail(f"the render command wrote no {picture}")
    leftovers = [n for n in os.listdir(out) if "partial" in n]
    if leftovers:
        fail(f"{out}: temporary files left behind: {leftovers}")
    return picture


def glow_counts(picture):
    image = bpy.data.images.load(picture)
    width, height = image.size
    pixels = list(image.pixels)
    glowing = dark = 0
    for i in range(0, len(pixels), 4):
        r, g, b = pixels[i:i + 3]
        if r > 0.5 and r >= g >= b and r - b > 0.1:
            glowing += 1  # warm and bright: a spark
        elif max(r, g, b) < 0.15:
            dark += 1
    return glowing, dark, width * height


def check_render(cache, out, frame):
    picture = run_command(cache, out, frame, "--resolution", "160x120", "--samples", "8")
    glowing, dark, total = glow_counts(picture)
    print(f"render: {glowing} glowing pixels, {dark} dark ones of {total}")
    if glowing < 30:
        fail(f"{picture}: only {glowing} of {total} pixels glow like sparks")
    if dark < total // 2:
        fail(f"{picture}: only {dark} of {total} pixels are dark ground; the sparks should stand out")


def write_frame(path, frame, points, velocity):
    """A frame file as plix-sandbox writes it, framed on a 20 x 20 view."""
    head = ("ply\nformat binary_little_endian 1.0\ncomment plix-sandbox particle cache\n"
            f"comment frame {frame}\ncomment fps 30\ncomment view -10 -10 10 10\n"
            f"element vertex {len(points)}\nproperty double x\nproperty double y\nproperty double z\n"
            "property double vx\nproperty double vy\nproperty double vz\nproperty int id\nproperty float age\n"
            "end_header\n")
    with open(path, "wb") as stream:
        stream.write(head.encode("ascii"))
        for i, p in enumerate(points):
            stream.write(struct.pack("<6dif", *p, *velocity, i, 0.1))


def centres(lit):
    """The centre of each 8-connected group of lit pixels."""
    left, found = set(lit), []
    while left:
        group, stack = [], [left.pop()]
        while stack:
            x, y = stack.pop()
            group.append((x, y))
            for n in ((x + i, y + j) for i in (-1, 0, 1) for j in (-1, 0, 1)):
                if n in left:
                    left.remove(n)
                    stack.append(n)
        found.append((sum(p[0] for p in group) / len(group), sum(p[1] for p in group) / len(group)))
    return found


def spread(lit, around, direction):
    """How far lit pixels lie from the nearest of `around`, along `direction`
    and across it (root mean squares, in pixels)."""
    along = across = 0.0
    for x, y in lit:
        cx, cy = min(around, key=lambda c: (c[0] - x) ** 2 + (c[1] - y) ** 2)
        dx, dy = x - cx, y - cy
        along += (dx * direction[0] + dy * direction[1]) ** 2
        across += (-dx * direction[1] + dy * direction[0]) ** 2
    n = max(len(lit), 1)
    return math.sqrt(along / n), math.sqrt(across / n)


def check_blur(work):
    """Sparks flying along x at 3 units a frame: with a one-frame shutter each is
    a streak along its flight as the camera sees it, without blur a dot."""
    cache = os.path.join(work, "flying")
    os.makedirs(cache, exist_ok=True)
    points = [(-6.0 + 4.0 * (k % 4), -6.0 + 4.0 * (k // 4), 0.0) for k in range(16)]
    write_frame(os.path.join(cache, "frame_000010.ply"), 10, points, (90.0, 0.0, 0.0))
    render = ("--resolution", "320x320", "--samples", "32")
    sharp, _, _ = lit_pixels(run_command(cache, os.path.join(work, "sharp"), 10, *render))
    blurred, _, _ = lit_pixels(run_command(cache, os.path.join(work, "blurred"), 10, *render, "--motion-blur", "1"))
    dots = centres(sharp)
    if len(dots) != len(points):
        fail(f"without blur the render shows {len(dots)} sparks, not {len(points)}")
    # x on the picture: the view's right and up axes (Blender's pixel rows go up).
    right, up = plix_cache.view_axes()
    direction = (right[0], up[0])
    length = math.hypot(*direction)
    direction = (direction[0] / length, direction[1] / length)
    sharp_along, sharp_across = spread(sharp, dots, direction)
    along, across = spread(blurred, dots, direction)
    print(f"blur: without, {len(sharp)} lit pixels within {sharp_along:.1f} px along the flight and "
          f"{sharp_across:.1f} across; with a one-frame shutter, {len(blurred)} lit pixels within {along:.1f} px "
          f"along and {across:.1f} across")
    if along < 3 * max(sharp_along, 1.0) or along < 3 * across:
        fail(f"blurred sparks are not streaks along their flight: {along:.1f} px along, {across:.1f} across "
             f"({sharp_along:.1f} and {sharp_across:.1f} without blur)")


def check_instance(cache, out, frame):
    blend = os.path.join(out, "shot.blend")
    picture = run_command(cache, out, frame, "--resolution", "320x240", "--samples", "8", "--instance", "streak",
                          "--align", "--save", blend)
    glowing, dark, total = glow_counts(picture)
    lit, _, _ = lit_pixels(picture)
    print(f"instance: {glowing} glowing pixels, {len(lit)} lit, {dark} dark of {total}")
    if glowing < 30 or dark < total // 2:
        fail(f"{picture}: {glowing} glowing and {dark} dark pixels of {total}: the streaks do not stand out")
    # A new Blender opens the saved scene and plays the cache from its
    # relative path, frame by frame.
    opener = ("import sys, bpy; sys.path.insert(0, %r); import plix_cache; plix_cache.register(); "
              "obj = bpy.data.objects['plix sparks']; scene = bpy.context.scene; scene.frame_set(%d); "
              "print('OPENED', obj['plix_cache_folder'], len(obj.data.vertices), "
              "obj.modifiers['plix sparks'].node_group is not None, scene.camera is not None)")
    done = subprocess.run([bpy.app.binary_path, "-b", "--factory-startup", blend, "--python-expr",
                           opener % (os.path.dirname(HERE), int(frame))],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    line = next((l for l in done.stdout.splitlines() if l.startswith("OPENED")), "")
    expected = header_count(plix_cache.frame_file(cache, int(frame)))
    words = line.split()
    if len(words) != 5 or not words[1].startswith("//") or int(words[2]) != expected or words[3:] != ["True", "True"]:
        fail(f"{blend}: opened as '{line}', expected a path relative to the file, {expected} points, the nodes and "
             f"the camera:\n{done.stdout[-2000:]}")
    print(f"instance: {blend} opens with the cache at {words[1]}, {expected} points in frame {frame}")
    # An artist's own object from a .blend of theirs.
    clear_scene()
    bpy.ops.mesh.primitive_ico_sphere_add(subdivisions=1, radius=0.05)
    bpy.context.active_object.name = "Ember"
    library = os.path.join(out, "ember.blend")
    bpy.ops.wm.save_as_mainfile(filepath=library, copy=True)
    own = run_command(cache, os.path.join(out, "own"), frame, "--resolution", "320x240", "--samples", "8",
                      "--instance", f"{library}:Ember")
    glowing, dark, total = glow_counts(own)
    print(f"instance: {library}:Ember on every spark, {glowing} glowing pixels")
    if glowing < 30 or dark < total // 2:
        fail(f"{own}: {glowing} glowing and {dark} dark pixels of {total}: the embers do not stand out")


def main(argv):
    if not argv:
        fail("usage: blender_cache_test.py stock|addon|render CACHE_DIR ...")
    check, args = argv[0], argv[1:]
    if check == "stock":
        check_stock(*args)
    elif check == "addon":
        check_addon(*args)
    elif check == "render":
        check_render(*args)
    elif check == "blur":
        check_blur(*args)
    elif check == "instance":
        check_instance(*args)
    else:
        fail(f"unknown check {check}")


main(sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else [])
