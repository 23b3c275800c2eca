// The studio's API as the page uses it. Every call carries the token that
// the studio printed with its URL.

export class StudioApiError extends Error {}

export class StudioApi {
  constructor(token) {
    this.token = token ?? '';
  }

  async #request(path, options = {}) {
    const response = await fetch(path, {
      ...options,
      cache: 'no-store',
      headers: { 'X-Plix-Token': this.token, ...(options.headers ?? {}) },
    });
    if (!response.ok) {
      let message = `${response.status} ${response.statusText}`;
      try {
        message = (await response.json()).error ?? message;
      } catch { /* not JSON: keep the status */ }
      throw new StudioApiError(message);
    }
    return response;
  }

  async #post(path, body) {
    const response = await this.#request(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    return response.json();
  }

  async scene() { return (await this.#request('/api/scene')).json(); }
  async counts() { return (await this.#request('/api/counts')).json(); }
  async panel(effect) { return (await this.#request(`/api/panel/${effect}`)).json(); }
  async enter(effect, id, value) { return this.#post(`/api/panel/${effect}`, { id, value }); }
  async save() { return this.#post('/api/save', {}); }

  // The frame in the binary layout of frame_encoding.h (the sparks shown in
  // flight), as typed arrays that share the response's buffer.
  async frame(frame) { return decodeFrame(await this.frameBuffer(frame)); }
  async frameBuffer(frame) { return (await this.#request(`/api/frame/${frame}`)).arrayBuffer(); }
}

export function decodeFrame(buffer) {
  const view = new DataView(buffer);
  const magic = String.fromCharCode(...new Uint8Array(buffer, 0, 4));
  if (magic !== 'PLXF' || view.getUint32(4, true) !== 2) throw new StudioApiError('the frame is not in the expected format');
  const frame = view.getInt32(8, true);
  const effectCount = view.getUint32(12, true);
  const out = { frame, time: view.getFloat64(16, true), serverMs: view.getFloat64(24, true), effects: [] };
  let offset = 32;
  for (let e = 0; e < effectCount; ++e) {
    const count = view.getUint32(offset, true);
    const shown = view.getUint32(offset + 4, true);
    offset += 8;
    const positions = new Float32Array(buffer, offset, shown * 3);
    offset += shown * 12;
    const ages = new Uint16Array(buffer, offset, shown);
    offset += Math.ceil(shown / 2) * 4;
    out.effects.push({ count, shown, positions, ages });
  }
  return out;
}
