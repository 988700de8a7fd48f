// A stand-in for navigator.hid, put into the page before its scripts run. Its devices take the
// page's reports to a simulated controller (the product's own, in the tests' own module beside
// the page: tests/web/sim_device.cpp) and deliver its answers as inputreport events; when the
// controller leaves the bus and comes back (the restart at the end of an update, an unplug),
// the stand-in sends disconnect and connect as the browser does, with a new device object.
//
// window.hidStandIn.configure({...}) before the page asks for a device:
//   reportedProductId  what the controller answers to the product id query (default 0xc3be)
//   handBack           false: a device that re-enumerates is not handed back by getDevices()
//                      nor announced until requestDevice() is called again (default true)
//   faults             [{ name, command, after, times }] injected into the controller
//   refuseOpen         true: open() fails as on Linux without access to the hidraw node
// window.hidStandIn.state() tells what happened: requests, the controller's version, restarts.
(() => {
  const VENDOR = 0xe7a3;
  const BOOT_PRODUCT = 0xc3a7;
  const POLL_MS = 2;

  let sim = null;
  let buffer = 0;
  let config = { reportedProductId: 0xc3be, handBack: true, faults: [], refuseOpen: false };
  const counts = { requests: 0 };

  function event(type, fields) {
    return Object.assign(new Event(type), fields);
  }

  class StandInDevice extends EventTarget {
    constructor(collections, answers) {
      super();
      this.vendorId = VENDOR;
      this.productId = BOOT_PRODUCT;
      this.productName = 'Stand-in boot loader';
      this.collections = collections;
      this.answers = answers;  // false: another interface of the controller, which never answers
      this.opened = false;
      this.gone = false;
      this.link = -1;
      this.timer = 0;
    }

    async open() {
      if (this.gone || config.refuseOpen) throw new DOMException('Failed to open the device.', 'NotAllowedError');
      if (this.answers) {
        this.link = sim._ombrix_simdev_attach();
        if (this.link < 0) throw new DOMException('Failed to open the device.', 'NotAllowedError');
        this.timer = setInterval(() => this.deliver(), POLL_MS);
      }
      this.opened = true;
    }

    async close() {
      clearInterval(this.timer);
      this.opened = false;
    }

    async sendReport(reportId, data) {
      if (!this.opened || this.gone) throw new DOMException('Failed to write the report.', 'NotAllowedError');
      const bytes = new Uint8Array(64);
      bytes[0] = reportId;
      bytes.set(new Uint8Array(data.buffer ?? data, data.byteOffset ?? 0, Math.min(63, data.byteLength)), 1);
      if (!this.answers) return;
      sim.HEAPU8.set(bytes, buffer);
      if (sim._ombrix_simdev_send(this.link) !== 1) throw new DOMException('Failed to write the report.', 'NetworkError');
    }

    deliver() {
      while (this.opened && sim._ombrix_simdev_take_answer(this.link) === 1) {
        const report = sim.HEAPU8.slice(buffer, buffer + 64);
        this.dispatchEvent(event('inputreport', {
          device: this, reportId: report[0], data: new DataView(report.buffer, 1, 63),
        }));
      }
    }
  }

  // The boot loader's interface, and another interface of the same controller before it.
  function makeDevices() {
    const boot = new StandInDevice([{
      usagePage: 0xff00, usage: 1, children: [],
      inputReports: [{ reportId: 2 }], outputReports: [{ reportId: 0x81 }], featureReports: [],
    }], true);
    const other = new StandInDevice([{
      usagePage: 1, usage: 5, children: [],
      inputReports: [{ reportId: 1 }], outputReports: [{ reportId: 1 }], featureReports: [],
    }], false);
    return [other, boot];
  }

  class StandInHid extends EventTarget {
    constructor() {
      super();
      this.current = [];   // the device objects of the controller's present enumeration
      this.granted = [];
      this.generation = -1;
      this.ready = null;
    }

    start() {
      this.ready ??= (async () => {
        const { default: createOmbrixTestDevice } = await import('/ombrix_test_device.js');
        sim = await createOmbrixTestDevice();
        buffer = sim._ombrix_simdev_create(config.reportedProductId);
        for (const fault of config.faults) {
          const at = allocate(fault.name);
          sim._ombrix_simdev_fault(at, fault.command ?? -1, fault.after ?? 0, fault.times ?? 1);
          sim._free(at);
        }
        this.watch();
        setInterval(() => this.watch(), 10);
      })();
      return this.ready;
    }

    // Follows the controller on and off the bus.
    watch() {
      const present = sim._ombrix_simdev_present() === 1;
      const generation = sim._ombrix_simdev_generation();
      if (this.current.length > 0 && (!present || generation !== this.generation)) {
        const left = this.current;
        this.current = [];
        this.granted = this.granted.filter((device) => !left.includes(device));
        for (const device of left) {
          device.gone = true;
          device.close();
          this.dispatchEvent(event('disconnect', { device }));
        }
      }
      if (present && this.current.length === 0) {
        const wasGranted = this.generation >= 0;
        this.generation = generation;
        this.current = makeDevices();
        if (wasGranted && config.handBack) {
          this.granted.push(...this.current);
          for (const device of this.current) this.dispatchEvent(event('connect', { device }));
        }
      }
    }

    async requestDevice({ filters }) {
      counts.requests += 1;
      await this.start();
      const wanted = this.current.filter((device) => filters.some((filter) =>
        filter.vendorId === device.vendorId && (filter.productId ?? device.productId) === device.productId));
      for (const device of wanted) if (!this.granted.includes(device)) this.granted.push(device);
      return wanted;
    }

    async getDevices() {
      if (this.ready) await this.ready;
      return [...this.granted];
    }
  }

  function allocate(text) {
    const size = sim.lengthBytesUTF8(text) + 1;
    const at = sim._malloc(size);
    sim.stringToUTF8(text, at, size);
    return at;
  }

  const hid = new StandInHid();
  Object.defineProperty(Navigator.prototype, 'hid', { get: () => hid, configurable: true });
  window.hidStandIn = {
    configure(settings) {
      config = { ...config, ...settings };
    },
    state() {
      return {
        requests: counts.requests,
        version: sim ? sim._ombrix_simdev_version() : null,
        restarts: sim ? sim._ombrix_simdev_restarts() : null,
      };
    },
  };
})();
