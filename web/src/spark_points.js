// Sparks drawn by the GPU as points: one buffer pair per effect, grown when
// a frame has more sparks than any before, refilled in place otherwise, with
// only the frame's own range uploaded; and each emitter's marker.
import * as THREE from 'three';
import { sparkMaterial } from './spark_material.js';

export const markerColour = 0x3f7fff;
export const markerSize = 9; // CSS pixels

export class SparkPoints {
  constructor(world, effectCount, emitterCount, pixelRatio) {
    this.inWorld = true; // drawn with the rest of the view
    this.material = sparkMaterial(pixelRatio);
    this.points = Array.from({ length: effectCount }, () => {
      const points = new THREE.Points(new THREE.BufferGeometry(), this.material);
      points.frustumCulled = false; // the bounds of a million sparks would be needless work
      world.add(points);
      return points;
    });
    this.markers = Array.from({ length: emitterCount }, () => {
      const marker = new THREE.Points(
        new THREE.BufferGeometry().setAttribute('position', new THREE.Float32BufferAttribute([0, 0, 0], 3)),
        new THREE.PointsMaterial({ color: markerColour, size: markerSize, sizeAttenuation: false }));
      marker.frustumCulled = false;
      world.add(marker);
      return marker;
    });
  }

  // effects: a decoded frame's effects (api.js), positions and ages of the
  // sparks shown; markers: where each emitter stands, [x, y, z].
  show(effects, markers) {
    markers.forEach(([x, y, z], i) => {
      const position = this.markers[i]?.geometry.attributes.position;
      position?.setXYZ(0, x, y, z);
      if (position) position.needsUpdate = true;
    });
    effects.forEach((effect, e) => {
      const points = this.points[e];
      if (!points) return;
      const count = effect.shown;
      let position = points.geometry.getAttribute('position');
      let age = points.geometry.getAttribute('age');
      if (!position || position.count < count) {
        points.geometry.dispose(); // frees the smaller buffers
        const geometry = new THREE.BufferGeometry();
        position = new THREE.BufferAttribute(new Float32Array(count * 3), 3).setUsage(THREE.DynamicDrawUsage);
        age = new THREE.BufferAttribute(new Uint16Array(count), 1, true).setUsage(THREE.DynamicDrawUsage);
        geometry.setAttribute('position', position);
        geometry.setAttribute('age', age);
        points.geometry = geometry;
      }
      position.array.set(effect.positions);
      age.array.set(effect.ages);
      for (const attribute of [position, age]) {
        attribute.clearUpdateRanges();
        attribute.addUpdateRange(0, count * attribute.itemSize);
        attribute.needsUpdate = true;
      }
      points.geometry.setDrawRange(0, count);
    });
  }

  draw() {} // drawn with the world
}
