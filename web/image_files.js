// The JavaScript half of the image file port (src/platform/web/browser_image_file.h): the file
// the user chose, kept under a name that the core uses as its path, and the snapshot of it
// that one update reads. A read of the file itself reads it anew; a file that changed or went
// away since it was chosen is refused by the browser and reads as unreadable.
const Status = Object.freeze({ ok: 0, unreadable: 1, short: 2, tooLarge: 3 });
// A read of the file (a region, or the whole of it for a snapshot) that has not ended by then
// counts as failed.
const READ_BOUND_MS = 10000;

async function readBounded(blob) {
  let timer;
  try {
    const bound = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error('read timed out')), READ_BOUND_MS);
    });
    return new Uint8Array(await Promise.race([blob.arrayBuffer(), bound]));
  } finally {
    clearTimeout(timer);
  }
}

export class ImageFiles {
  constructor() {
    this.files = new Map();
    this.chosen = 0;
    this.held = null;  // the snapshot: { bytes, size }
  }

  // Keeps `file` as the one chosen (the one before is forgotten); returns its name.
  choose(file) {
    this.chosen += 1;
    const name = `/chosen/${this.chosen}/${file.name.replaceAll('/', '_')}`;
    this.files.clear();
    this.files.set(name, file);
    return name;
  }

  async read(name, offset, length) {
    const file = this.files.get(name);
    if (!file) return { status: Status.unreadable };
    try {
      const bytes = await readBounded(file.slice(offset, offset + length));
      return { status: bytes.length === length ? Status.ok : Status.short, bytes, size: file.size };
    } catch {
      return { status: Status.unreadable };
    }
  }

  // Reads the whole file once and holds it (the one held before is dropped): ok, unreadable,
  // or tooLarge for a file longer than `largest` bytes, which is not read at all.
  async snapshot(name, largest) {
    this.dropSnapshot();
    const file = this.files.get(name);
    if (!file) return Status.unreadable;
    if (file.size > largest) return Status.tooLarge;
    try {
      this.held = { bytes: await readBounded(file), size: file.size };
      return Status.ok;
    } catch {
      return Status.unreadable;
    }
  }

  // A region of the snapshot, without waiting: { status, bytes (a view, not a copy), size }.
  readSnapshot(offset, length) {
    const { bytes, size } = this.held ?? { bytes: new Uint8Array(0), size: 0 };
    const region = bytes.subarray(Math.min(offset, size), Math.min(offset + length, size));
    return { status: region.length === length ? Status.ok : Status.short, bytes: region, size };
  }

  dropSnapshot() {
    this.held = null;
  }
}
