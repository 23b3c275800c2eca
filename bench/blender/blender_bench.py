# Times the add-on on one cache inside Blender (run by blender_bench.sh):
#   blender -b --factory-startup -P blender_bench.py -- CACHE_DIR DISK_SIZE SPARKS
import os
import resource
import sys
import time

import bpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "integrations", "blender"))
import plix_cache  # noqa: E402

cache, disk, sparks = sys.argv[sys.argv.index("--") + 1:][:3]
scene = bpy.context.scene
for obj in list(scene.objects):
    bpy.data.objects.remove(obj, do_unlink=True)

started = time.perf_counter()
obj = plix_cache.import_cache(bpy, cache, context_scene=scene, report=lambda text: None)
imported = time.perf_counter() - started

# Frames in flight order, forward, then a jump back and forth as a scrub does.
visits = list(range(40, 60)) + [149, 30, 120, 75]
started = time.perf_counter()
for frame in visits:
    scene.frame_set(frame)
    bpy.context.view_layer.depsgraph.update()
    evaluated = obj.evaluated_get(bpy.context.evaluated_depsgraph_get())
    assert len(obj.data.vertices) > 0
per_frame = (time.perf_counter() - started) / len(visits)

plix_cache.prepare_render(bpy, scene, obj, (320, 240), 8)
scene.frame_start = scene.frame_end = 45
scene.render.filepath = os.path.join(bpy.app.tempdir, "plix_bench_")
started = time.perf_counter()
scene.frame_set(45)
bpy.ops.render.render(write_still=False)
render = time.perf_counter() - started

peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
print(f"| {int(sparks):,} | {disk} | {imported:.2f} s | {per_frame * 1000:.0f} ms | {render:.2f} s | {peak_mb:.0f} MB |")
