// The JavaScript half of the image file port (src/platform/web/browser_image_file.h): the file
// the user chose, kept under a name that the core uses as its path, and the snapshot of it
// that one update reads. A read of the file itself reads it anew; a file that changed or went
// away since it was chosen is refused by the browser and reads as unreadable.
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
  // status: the module's numbers for a read's result ({ ok, unreadable, short, tooLarge }).
  constructor(status) {
    this.status = status;
    this.files = new Map();
    this.chosen = 0;
    this.held = null;  // the snapshot: the whole file's bytes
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
    if (!file) return { status: this.status.unreadable };
    try {
      const bytes = await readBounded(file.slice(offset, offset + length));
      return { status: bytes.length === length ? this.status.ok : this.status.short, bytes, size: file.size };
    } catch {
      return { status: this.status.unreadable };
    }
  }

  // Reads the whole file once and holds it (the one held before is dropped): ok, unreadable,
  // or tooLarge for a file longer than `largest` bytes, which is not read at all.
  async snapshot(name, largest) {
    this.dropSnapshot();
    const file = this.files.get(name);
    if (!file) return this.status.unreadable;
    if (file.size > largest) return this.status.tooLarge;
    try {
      this.held = await readBounded(file);
      return this.status.ok;
    } catch {
      return this.status.unreadable;
    }
  }

  // Copies a region of the snapshot to `into` at `at`, without waiting: ok, or short when the
  // file ends before the region does (what there is of it is copied).
  copySnapshot(offset, length, into, at) {
    const bytes = this.held ?? new Uint8Array(0);
    const end = Math.min(offset + length, bytes.length);
    const start = Math.min(offset, end);
    into.set(bytes.subarray(start, end), at);
    return end - start === length ? this.status.ok : this.status.short;
  }

  // The length of the file the snapshot holds (0 without one).
  snapshotSize() {
    return this.held?.length ?? 0;
  }

  dropSnapshot() {
    this.held = null;
  }
}
