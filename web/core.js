// The page's way into the core (the WebAssembly module built from src/web/). The core has
// one stack to suspend: calls that may wait run one after the other, never two at once.
import createOmbrix from './ombrix.js';

export class Core {
  // page: the JavaScript halves of the core's ports (see main.js). onFailure(error): the core
  // stopped (it cannot go on after that); the call that failed resolves to undefined.
  static async load(page, onFailure) {
    return new Core(await createOmbrix({ ombrixPage: page }), onFailure);
  }

  constructor(module, onFailure) {
    this.module = module;
    this.onFailure = onFailure;
    this.queue = Promise.resolve();
  }

  // Runs `call` once every call queued before it has ended.
  enqueue(call) {
    const run = this.queue.then(call).catch((error) => this.onFailure(error));
    this.queue = run;
    return run;
  }

  waiting(name, returnType, argTypes, args) {
    return this.enqueue(() => this.module.ccall(name, returnType, argTypes, args, { async: true }));
  }

  isChineseLanguage(tag) {
    return this.module.ccall('ombrix_is_chinese_language', 'number', ['string'], [tag]) === 1;
  }

  openSession(chinese, simulate) {
    this.chinese = chinese;
    this.module.ccall('ombrix_open_session', null, ['number', 'number'], [chinese ? 1 : 0, simulate ? 1 : 0]);
  }

  text(index) {
    return this.module.ccall('ombrix_text', 'string', ['number'], [index]);
  }

  // The numbers the page shares with the module (src/web/page_constants.cpp): the boot
  // loader's ids and the status numbers for the WebHID half, the image half's status numbers,
  // the indices of the dialog's texts.
  constants() {
    this.shared ??= JSON.parse(this.module.ccall('ombrix_page_constants', 'string', [], []));
    return this.shared;
  }

  async describeImage(name) {
    const json = await this.waiting('ombrix_describe_image', 'string', ['string'], [name]);
    return json ? JSON.parse(json) : null;
  }

  // What an update of the connected controller would refuse the image last described for,
  // by the core's rules: { problem } with the core's word ('none', 'incomplete', ...; with
  // 'other-product', imageProductId and controllerProductId), or null when the core could not
  // take the call. Asks the controller its product id; reads no file.
  async chosenFit() {
    const json = await this.waiting('ombrix_chosen_fit', 'string', [], []);
    return json ? JSON.parse(json) : null;
  }

  // How many boot loader interfaces the detection could not open (0 when it found a controller).
  detect() {
    return this.waiting('ombrix_detect', 'number', [], []);
  }

  // How the pre-flight check and the update ended: { preflight, outcome } with the core's
  // outcome words ('started', 'other-product', ...; 'success', 'not-back', ...; outcome null
  // when no update ran), or null when the core could not take the call. When the update ran,
  // its whole report beside them, with the keys of ombrix-update --json (fromVersion,
  // toVersion, imageVersion, blocks, blocksRewritten, bytesRewritten, seconds, location,
  // phase, address, notices: { noAnswer, commandsFailed }, succeeded).
  // The run is traced with the browser's user agent as its system (see trace()).
  async update(name) {
    const json = await this.waiting('ombrix_update', 'string', ['string', 'string'], [name, navigator.userAgent]);
    return json ? JSON.parse(json) : null;
  }

  // The trace of the last update run (JSON Lines, docs/trace.md) as bytes; empty before the
  // first run.
  trace() {
    return this.bytes('ombrix_trace');
  }

  // The manifest's text read by the core: { ok: true } or { ok: false, error }, the error in
  // the session's language.
  readManifest(text) {
    return JSON.parse(this.module.ccall('ombrix_read_manifest', 'string', ['string', 'number'],
      [text, this.chinese ? 1 : 0]));
  }

  // What the connected controller reports: { found, answered, productId, version }, or null
  // when the core could not take the call.
  async controllerIdentity() {
    const json = await this.waiting('ombrix_controller_identity', 'string', [], []);
    return json ? JSON.parse(json) : null;
  }

  // The manifest's newest entry for that controller: { found, entry, file, version, now, notes,
  // size, step } (step: 'newer', 'same' or 'older', what installing it does).
  manifestOffer(productId, versionValue) {
    return JSON.parse(this.module.ccall('ombrix_manifest_offer', 'string', ['number', 'number'],
      [productId, versionValue]));
  }

  // The downloaded image against the entry it was downloaded for (an offer's `entry`):
  // { match: 'matches' }, or why not: { match: 'other-digest', why: the reason in the session's
  // language }.
  checkDownload(bytes, entry) {
    const module = this.module;
    const at = module._malloc(Math.max(bytes.length, 1));
    try {
      module.HEAPU8.set(bytes, at);
      return JSON.parse(module.ccall('ombrix_check_download', 'string', ['number', 'number', 'number', 'number'],
        [at, bytes.length, entry, this.chinese ? 1 : 0]));
    } finally {
      module._free(at);
    }
  }

  resultText() {
    return this.module.ccall('ombrix_result_text', 'string', [], []);
  }

  // What the result text means, on a Chinese page ('升级成功'); '' in English.
  resultMeaning() {
    return this.module.ccall('ombrix_result_meaning', 'string', [], []);
  }

  // What the last update's failure means and what to do, one line each; '' after a success.
  resultWords() {
    return this.module.ccall('ombrix_result_words', 'string', [], []);
  }

  // How to put a controller in boot mode and how one shows on the system.
  bootModeAdvice() {
    return this.module.ccall('ombrix_boot_mode_advice', 'string', [], []);
  }

  sampleImage() {
    return this.bytes('ombrix_sample_image');
  }

  // A copy of the bytes export `name` points to (it writes their length through its argument).
  bytes(name) {
    const module = this.module;
    const sizeAt = module._malloc(4);
    try {
      const at = module.ccall(name, 'number', ['number'], [sizeAt]);
      return module.HEAPU8.slice(at, at + module.HEAP32[sizeAt >> 2]);
    } finally {
      module._free(sizeAt);
    }
  }
}
