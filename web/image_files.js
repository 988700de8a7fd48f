// The JavaScript half of the image file port (src/platform/web/browser_image_file.h): the file
// the user chose, kept under a name that the core uses as its path. Each read reads the file
// anew; a file that changed or went away since it was chosen is refused by the browser and
// reads as unreadable.
// A read of one region (4096 bytes at most) that has not ended by then counts as failed.
const READ_BOUND_MS = 10000;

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
    let timer;
    try {
      const bound = new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Error('read timed out')), READ_BOUND_MS);
      });
      const region = await Promise.race([file.slice(offset, offset + length).arrayBuffer(), bound]);
      const bytes = new Uint8Array(region);
      return { status: bytes.length === length ? this.status.ok : this.status.short, bytes, size: file.size };
    } catch {
      return { status: this.status.unreadable };
    } finally {
      clearTimeout(timer);
    }
  }
}
