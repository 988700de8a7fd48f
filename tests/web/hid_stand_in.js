// A stand-in for navigator.hid, put into the page before its scripts run. Its devices take the
// page's reports to simulated controllers (the product's own, each in an instance of the tests'
// own module beside the page: tests/web/sim_device.cpp) and deliver their answers as
// inputreport events; when a controller leaves the bus and comes back (the restart at the end
// of an update, an unplug), the stand-in sends disconnect and connect as the browser does, with
// new device objects.
//
// window.hidStandIn.configure({...}) before the page asks for a device:
//   reportedProductId  what the controllers answer to the product id query (default 0xc3be)
//   handBack           false: a device that re-enumerates is not handed back by getDevices()
//                      nor announced until requestDevice() is called again (default true)
//   faults             [{ name, command, after, times }] injected into the first controller
//   refuseOpen         true: open() fails as on Linux without access to the hidraw node
//   controllers        how many controllers in boot mode are on the bus (default 1)
//   answerDelay        ms from a report to its answer, delivered on time rather than at the
//                      next poll (default: the page's simulated controller's, polled)
//   record             true: every report sent is kept with its time (sent())
//   unsolicited        { command, after }: after `after` reports of that command, the answer to
//                      the next one comes right behind an input report nobody asked for (report
//                      id 2, every byte 0), in the same task
// window.hidStandIn.plugIn() puts one more controller on the bus, one the page already holds
// permission for (it is announced with connect).
// window.hidStandIn.state() tells what happened: requests, the first controller's version and
// restarts, every controller's (controllers), and the page's file reads (fileReads: each read
// of a chosen file's bytes).
(() => {
  const VENDOR = 0xe7a3;
  const BOOT_PRODUCT = 0xc3a7;
  const POLL_MS = 2;

  let config = {
    reportedProductId: 0xc3be, handBack: true, faults: [], refuseOpen: false, controllers: 1, answerDelay: null,
    record: false, unsolicited: null,
  };
  const counts = { requests: 0, fileReads: 0, unsolicitedSeen: 0 };
  const sent = [];

  // Every read of a chosen file ends in arrayBuffer() of the file or of a slice of it.
  const arrayBuffer = Blob.prototype.arrayBuffer;
  Blob.prototype.arrayBuffer = function countedRead() {
    counts.fileReads += 1;
    return arrayBuffer.call(this);
  };

  // A timer set from a timer's callback is held back to 4 ms once such calls nest five deep;
  // starting it from a message task keeps an answer's delay what it is set to.
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => waiting.shift()?.();
  function later(ms, call) {
    waiting.push(() => setTimeout(call, ms));
    channel.port2.postMessage(0);
  }

  function event(type, fields) {
    return Object.assign(new Event(type), fields);
  }

  function allocate(sim, text) {
    const size = sim.lengthBytesUTF8(text) + 1;
    const at = sim._malloc(size);
    sim.stringToUTF8(text, at, size);
    return at;
  }

  // One simulated controller in a module instance of its own, and the device objects of its
  // present enumeration.
  class StandInController {
    static async create(faults) {
      const { default: createOmbrixTestDevice } = await import('/ombrix_test_device.js');
      const sim = await createOmbrixTestDevice();
      const controller = new StandInController(sim, sim._ombrix_simdev_create(config.reportedProductId,
        config.answerDelay ?? -1));
      for (const fault of faults) {
        const at = allocate(sim, fault.name);
        sim._ombrix_simdev_fault(at, fault.command ?? -1, fault.after ?? 0, fault.times ?? 1);
        sim._free(at);
      }
      return controller;
    }

    constructor(sim, buffer) {
      this.sim = sim;
      this.buffer = buffer;
      this.current = [];
      this.generation = -1;
    }

    state() {
      return { version: this.sim._ombrix_simdev_version(), restarts: this.sim._ombrix_simdev_restarts() };
    }
  }

  class StandInDevice extends EventTarget {
    constructor(controller, collections, answers) {
      super();
      this.vendorId = VENDOR;
      this.productId = BOOT_PRODUCT;
      this.productName = 'Stand-in boot loader';
      this.controller = controller;
      this.collections = collections;
      this.answers = answers;  // false: another interface of the controller, which never answers
      this.opened = false;
      this.gone = false;
      this.link = -1;
      this.timer = 0;
      this.strayDue = false;  // the next answer comes behind an unsolicited report
    }

    async open() {
      if (this.gone || config.refuseOpen) throw new DOMException('Failed to open the device.', 'NotAllowedError');
      if (this.answers) {
        this.link = this.controller.sim._ombrix_simdev_attach();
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
      if (config.record) sent.push({ at: performance.now(), bytes });
      this.watchForStray(bytes);
      const { sim, buffer } = this.controller;
      sim.HEAPU8.set(bytes, buffer);
      if (sim._ombrix_simdev_send(this.link) !== 1) throw new DOMException('Failed to write the report.', 'NetworkError');
      if (config.answerDelay === 0) queueMicrotask(() => this.deliver());
      else if (config.answerDelay > 0) later(config.answerDelay, () => this.deliver());
    }

    watchForStray(bytes) {
      const wanted = config.unsolicited;
      const command = bytes[2] | (bytes[3] << 8) | (bytes[4] << 16) | (bytes[5] << 24);
      if (!wanted || command !== wanted.command) return;
      counts.unsolicitedSeen += 1;
      if (counts.unsolicitedSeen === (wanted.after ?? 0) + 1) this.strayDue = true;
    }

    deliver() {
      const { sim, buffer } = this.controller;
      while (this.opened && sim._ombrix_simdev_take_answer(this.link) === 1) {
        const report = sim.HEAPU8.slice(buffer, buffer + 64);
        if (this.strayDue) {
          this.strayDue = false;
          this.dispatchEvent(event('inputreport', { device: this, reportId: 2, data: new DataView(new ArrayBuffer(63)) }));
        }
        this.dispatchEvent(event('inputreport', {
          device: this, reportId: report[0], data: new DataView(report.buffer, 1, 63),
        }));
      }
    }
  }

  // The boot loader's interface, and another interface of the same controller before it.
  function makeDevices(controller) {
    const boot = new StandInDevice(controller, [{
      usagePage: 0xff00, usage: 1, children: [],
      inputReports: [{ reportId: 2 }], outputReports: [{ reportId: 0x81 }], featureReports: [],
    }], true);
    const other = new StandInDevice(controller, [{
      usagePage: 1, usage: 5, children: [],
      inputReports: [{ reportId: 1 }], outputReports: [{ reportId: 1 }], featureReports: [],
    }], false);
    return [other, boot];
  }

  class StandInHid extends EventTarget {
    constructor() {
      super();
      this.controllers = [];
      this.granted = [];
      this.ready = null;
    }

    start() {
      this.ready ??= (async () => {
        for (let i = 0; i < config.controllers; i += 1) {
          this.controllers.push(await StandInController.create(i === 0 ? config.faults : []));
        }
        this.watch();
        setInterval(() => this.watch(), 10);
      })();
      return this.ready;
    }

    async plugIn() {
      await this.start();
      const controller = await StandInController.create([]);
      controller.generation = 0;  // as if the page had been given it before: handed over at once
      this.controllers.push(controller);
      this.watch();
    }

    // Follows each controller on and off the bus.
    watch() {
      for (const controller of this.controllers) this.follow(controller);
    }

    follow(controller) {
      const present = controller.sim._ombrix_simdev_present() === 1;
      const generation = controller.sim._ombrix_simdev_generation();
      if (controller.current.length > 0 && (!present || generation !== controller.generation)) {
        const left = controller.current;
        controller.current = [];
        this.granted = this.granted.filter((device) => !left.includes(device));
        for (const device of left) {
          device.gone = true;
          device.close();
          this.dispatchEvent(event('disconnect', { device }));
        }
      }
      if (present && controller.current.length === 0) {
        const wasGranted = controller.generation >= 0;
        controller.generation = generation;
        controller.current = makeDevices(controller);
        if (wasGranted && config.handBack) {
          this.granted.push(...controller.current);
          for (const device of controller.current) this.dispatchEvent(event('connect', { device }));
        }
      }
    }

    async requestDevice({ filters }) {
      counts.requests += 1;
      await this.start();
      const wanted = this.controllers.flatMap((controller) => controller.current).filter((device) =>
        filters.some((filter) =>
          filter.vendorId === device.vendorId && (filter.productId ?? device.productId) === device.productId));
      for (const device of wanted) if (!this.granted.includes(device)) this.granted.push(device);
      return wanted;
    }

    async getDevices() {
      if (this.ready) await this.ready;
      return [...this.granted];
    }
  }

  const hid = new StandInHid();
  Object.defineProperty(Navigator.prototype, 'hid', { get: () => hid, configurable: true });
  window.hidStandIn = {
    configure(settings) {
      config = { ...config, ...settings };
    },
    plugIn: () => hid.plugIn(),
    // The reports sent while record was set: { at (performance.now()), bytes (64) }.
    sent: () => sent,
    state() {
      const controllers = hid.controllers.map((controller) => controller.state());
      return {
        requests: counts.requests,
        fileReads: counts.fileReads,
        version: controllers[0]?.version ?? null,
        restarts: controllers[0]?.restarts ?? null,
        controllers,
      };
    },
  };
})();
