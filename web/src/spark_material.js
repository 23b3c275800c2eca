// Sparks coloured by their normalised age with the preview's ramp
// (white-hot, yellow, orange, ember red): the ramp once, for the points
// shader and for the page's own drawing of points on the CPU.
import * as THREE from 'three';

// Stops of the ramp: age, then red, green and blue from 0 to 255.
export const ageRamp = [
  [0.0, 255, 255, 230],
  [0.25, 255, 225, 90],
  [0.55, 255, 130, 30],
  [1.0, 150, 25, 15],
];

// The ramp's colour at an age in 0..1, each channel 0..1, as the shader
// mixes it.
export function rampColour(age) {
  const a = Math.min(Math.max(age, 0), 1);
  let i = 1;
  while (i < ageRamp.length - 1 && a > ageRamp[i][0]) ++i;
  const [a0, ...c0] = ageRamp[i - 1];
  const [a1, ...c1] = ageRamp[i];
  const t = (a - a0) / (a1 - a0);
  return c0.map((v, k) => (v + (c1[k] - v) * t) / 255);
}

const glslFloat = (v) => (Number.isInteger(v) ? `${v}.0` : String(v));
const stopColour = (i) => `vec3(${ageRamp[i].slice(1).map(glslFloat).join(', ')}) / 255.0`;
const ageColourGlsl = `
  vec3 ageColour(float a) {
    a = clamp(a, 0.0, 1.0);
${ageRamp.slice(1).map(([at], i) => {
    const from = ageRamp[i][0];
    const mix = `mix(${stopColour(i)}, ${stopColour(i + 1)}, (a - ${glslFloat(from)}) / ${glslFloat(at - from)})`;
    return i < ageRamp.length - 2 ? `    if (a <= ${glslFloat(at)}) return ${mix};` : `    return ${mix};`;
  }).join('\n')}
  }`;

const vertexShader = /* glsl */ `
  attribute float age; // normalised age, 0..1 (sent in 16 bits)
  uniform float pointSize;
  varying vec3 sparkColour;
  ${ageColourGlsl}

  void main() {
    if (any(isinf(position)) || any(isnan(position))) { // too large for a float: not drawn
      gl_Position = vec4(2.0, 2.0, 2.0, 1.0); // outside the view: clipped
      gl_PointSize = 0.0;
      return;
    }
    sparkColour = ageColour(age);
    gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
    gl_PointSize = pointSize;
  }
`;

const fragmentShader = /* glsl */ `
  varying vec3 sparkColour;
  void main() { gl_FragColor = vec4(sparkColour, 1.0); }
`;

// A spark's size on screen, in CSS pixels.
export const sparkSize = 2.5;

export function sparkMaterial(pixelRatio) {
  return new THREE.ShaderMaterial({
    uniforms: { pointSize: { value: sparkSize * pixelRatio } },
    vertexShader,
    fragmentShader,
  });
}
