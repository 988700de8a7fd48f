// The JavaScript half of the image file port (src/platform/web/browser_image_file.h): the file
// the user chose, kept under a name that the core uses as its path. Every read reads it anew
// (an update reads its image once, in the core); a file that changed or went away since it was
// chosen is refused by the browser and reads as unreadable.
// A read that has not ended by then counts as failed.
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
  // status: the module's numbers for a read's result ({ ok, unreadable, short }).
  constructor(status) {
    this.status = status;
    this.files = new Map();
    this.chosen = 0;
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
}
