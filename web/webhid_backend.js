// The JavaScript half of the WebHID backend (src/platform/web/webhid_backend.h): the devices
// the browser hands the page, their open state, and the input reports that arrived for each
// handle. Every wait here has its bound; the core's own bounds (10 ms write, 3000 ms read)
// come in with each call.
// Input reports one handle keeps unread, as a HID handle does; the oldest goes first.
const QUEUE_LENGTH = 32;
// Opening and closing a device in the browser; one that takes longer has failed.
const OPEN_BOUND_MS = 3000;
const CLOSE_BOUND_MS = 1000;

function after(ms, value) {
  let timer;
  const promise = new Promise((resolve) => { timer = setTimeout(() => resolve(value), ms); });
  return { promise, cancel: () => clearTimeout(timer) };
}

async function bounded(promise, ms, late) {
  const timer = after(ms, late);
  try {
    return await Promise.race([promise, timer.promise]);
  } finally {
    timer.cancel();
  }
}

export class WebHidBackend {
  // hid: navigator.hid (or a stand-in with its shape). ids: the core's constants().hid (its
  // USB and report ids, report size, listed fields and status numbers). events:
  // onConnect(device), onDisconnect(device), both optional.
  constructor(hid, ids, events = {}) {
    this.hid = hid;
    this.ids = ids;
    this.status = ids.status;
    this.events = events;
    this.numbers = new WeakMap();  // device object -> the page's number for it
    this.devices = new Map();      // number -> device object
    this.handles = new Map();      // handle -> { device, queue, wake, gone }
    this.listening = new WeakSet();
    this.pending = new Map();      // pending write id -> promise of its end
    this.nextNumber = 1;
    this.nextHandle = 1;
    this.nextPending = 1;
    hid.addEventListener('connect', (event) => this.events.onConnect?.(event.device));
    hid.addEventListener('disconnect', (event) => this.lose(event.device));
  }

  // The browser's device chooser, filtered on the boot loader's ids. Must run in a click.
  async request() {
    const filters = this.ids.productIds.map((productId) => ({ vendorId: this.ids.vendorId, productId }));
    const chosen = await this.hid.requestDevice({ filters });
    return chosen.length;
  }


  // The boot loader's interface: a collection that takes output report 0x81 and gives
  // input report 2.
  isBootInterface(device) {
    const carries = (collection, kind, id) =>
      (collection[kind] ?? []).some((report) => report.reportId === id) ||
      (collection.children ?? []).some((child) => carries(child, kind, id));
    return (device.collections ?? []).some((collection) =>
      carries(collection, 'outputReports', this.ids.outputReportId) &&
      carries(collection, 'inputReports', this.ids.inputReportId));
  }

  // One controller in boot mode: the boot loader's ids on its boot loader's interface, which
  // each controller has once.
  isBootController(device) {
    return device.vendorId === this.ids.vendorId && this.ids.productIds.includes(device.productId) &&
      this.isBootInterface(device);
  }

  // The controllers in boot mode that the page may use now ([] when the browser gives none).
  async bootControllers() {
    try {
      return (await this.hid.getDevices()).filter((device) => this.isBootController(device));
    } catch {
      return [];
    }
  }

  numberOf(device) {
    let number = this.numbers.get(device);
    if (number === undefined) {
      number = this.nextNumber++;
      this.numbers.set(device, number);
    }
    this.devices.set(number, device);
    return number;
  }

  // put(index, value) takes ids.listedFields values per device: number, vendor id, product id,
  // boot interface (1/0). Returns how many devices there are, or -1 when the browser gives none.
  async list(put, capacity) {
    let devices;
    try {
      devices = await this.hid.getDevices();
    } catch {
      return -1;
    }
    const listed = devices.slice(0, capacity);
    const fields = this.ids.listedFields;
    listed.forEach((device, index) => {
      put(index * fields, this.numberOf(device));
      put(index * fields + 1, device.vendorId);
      put(index * fields + 2, device.productId);
      put(index * fields + 3, this.isBootInterface(device) ? 1 : 0);
    });
    return listed.length;
  }

  // A handle (> 0) on the device of that number, or 0.
  async open(number) {
    const device = this.devices.get(number);
    if (!device) return 0;
    if (!device.opened) {
      const opened = await bounded(device.open().then(() => true, () => false), OPEN_BOUND_MS, false);
      if (!opened || !device.opened) return 0;
    }
    if (!this.listening.has(device)) {
      this.listening.add(device);
      device.addEventListener('inputreport', (event) => this.arrived(device, event));
    }
    const handle = this.nextHandle++;
    this.handles.set(handle, { device, queue: [], wake: null, gone: false });
    return handle;
  }

  attributes(handle) {
    const entry = this.handles.get(handle);
    return entry ? { vendorId: entry.device.vendorId, productId: entry.device.productId } : null;
  }

  async close(handle) {
    const entry = this.handles.get(handle);
    if (!entry) return;
    this.handles.delete(handle);
    entry.wake?.();
    const stillUsed = [...this.handles.values()].some((other) => other.device === entry.device);
    if (!stillUsed && entry.device.opened) {
      await bounded(entry.device.close().catch(() => {}), CLOSE_BOUND_MS);
    }
  }

  // report: the core's 64 bytes, report id first, which need to stay as they are only during
  // this call's first step (sendReport copies them). { status, pending }: pending names a
  // write that had not ended within `timeout` (see settle).
  async write(handle, report, timeout) {
    const entry = this.handles.get(handle);
    if (!entry || entry.gone) return { status: this.status.gone };
    const sent = entry.device.sendReport(report[0], report.subarray(1)).then(
      () => true,
      () => {
        this.goneFor(entry);
        return false;
      });
    const outcome = await bounded(sent, timeout, 'late');
    if (outcome === true) return { status: this.status.done };
    if (outcome === false) return { status: this.status.gone };
    const pending = this.nextPending++;
    this.pending.set(pending, sent);
    return { status: this.status.timedOut, pending };
  }

  // Awaits the end of a write that was still on its way, for at most `bound` ms.
  async settle(pending, bound) {
    const sent = this.pending.get(pending);
    this.pending.delete(pending);
    if (sent) await bounded(sent, bound);
  }

  // The oldest input report for this handle if one has arrived, else null; no wait.
  take(handle) {
    const entry = this.handles.get(handle);
    return entry && entry.queue.length > 0 ? entry.queue.shift() : null;
  }

  // { status, bytes }: the oldest input report for this handle, waiting at most `timeout`.
  async read(handle, timeout) {
    const entry = this.handles.get(handle);
    if (!entry) return { status: this.status.gone };
    if (entry.queue.length === 0 && !entry.gone) {
      const timer = after(timeout);
      await Promise.race([new Promise((resolve) => { entry.wake = resolve; }), timer.promise]);
      timer.cancel();
      entry.wake = null;
    }
    if (entry.queue.length > 0) return { status: this.status.done, bytes: entry.queue.shift() };
    return { status: entry.gone ? this.status.gone : this.status.timedOut };
  }

  // Drops the input reports this handle holds and has not handed out; the device's other
  // handles keep theirs.
  discard(handle) {
    const entry = this.handles.get(handle);
    if (entry) entry.queue.length = 0;
  }

  arrived(device, event) {
    if (event.reportId !== this.ids.inputReportId) return;
    const size = this.ids.reportSize;
    const data = new Uint8Array(event.data.buffer, event.data.byteOffset, event.data.byteLength)
      .subarray(0, size - 1);
    for (const entry of this.handles.values()) {
      if (entry.device !== device || entry.gone) continue;
      if (entry.queue.length === QUEUE_LENGTH) entry.queue.shift();
      const report = new Uint8Array(size);
      report[0] = event.reportId;
      report.set(data, 1);
      entry.queue.push(report);
      entry.wake?.();
    }
  }

  goneFor(entry) {
    entry.gone = true;
    entry.wake?.();
  }

  lose(device) {
    for (const entry of this.handles.values()) {
      if (entry.device === device) this.goneFor(entry);
    }
    const number = this.numbers.get(device);
    if (number !== undefined) this.devices.delete(number);
    this.events.onDisconnect?.(device);
  }
}
