// Decodes a PNG with node's own zlib, whatever compression and filters the
// encoder chose: enough to compare the page's saved pictures with the
// capture tool's (indexed colour, 1 to 8 bits: one palette index a pixel
// and the palette) and to read the browser's screenshots (8-bit RGB or
// RGBA: the bytes of each pixel). No interlacing.
import { inflateSync } from 'node:zlib';

export function decodeIndexedPng(bytes) {
  const buf = Buffer.from(bytes);
  const signature = '89504e470d0a1a0a';
  if (buf.subarray(0, 8).toString('hex') !== signature) throw new Error('not a PNG');
  let pos = 8;
  let header = null;
  let palette = null;
  const idat = [];
  while (pos < buf.length) {
    const length = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + length);
    pos += 12 + length;
    if (type === 'IHDR') {
      header = {
        width: data.readUInt32BE(0), height: data.readUInt32BE(4),
        depth: data[8], colorType: data[9], interlace: data[12],
      };
    } else if (type === 'PLTE') {
      palette = Array.from(data);
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
  }
  if (!header || header.interlace !== 0) throw new Error('no header, or interlaced');
  const { width, height, depth, colorType } = header;
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colorType];
  if (colorType === 3 ? !palette : depth !== 8) throw new Error('unsupported PNG layout');
  const raw = inflateSync(Buffer.concat(idat));
  const stride = Math.ceil((width * depth * channels) / 8);
  if (raw.length !== (stride + 1) * height) throw new Error('image data of the wrong size');
  const rows = Buffer.alloc(stride * height);
  // Filters predict from the byte one whole pixel to the left.
  const bpp = Math.max(1, (depth * channels) >> 3);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? out[x - bpp] : 0;
      const b = up[x];
      const c = x >= bpp ? up[x - bpp] : 0;
      let predictor;
      switch (filter) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) >> 1; break;
        case 4: {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error(`unknown filter ${filter}`);
      }
      out[x] = (line[x] + predictor) & 0xff;
    }
  }
  if (colorType !== 3) return { width, height, channels, pixels: new Uint8Array(rows) };
  const indices = new Uint8Array(width * height);
  const perByte = 8 / depth;
  const mask = (1 << depth) - 1;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const byte = rows[y * stride + Math.floor(x / perByte)];
      const shift = 8 - depth * (1 + (x % perByte));
      indices[y * width + x] = (byte >> shift) & mask;
    }
  }
  return { width, height, depth, palette, indices };
}
