// ?manifest=URL: the newest firmware for the connected controller on one button. The core
// reads the manifest, picks the entry for the product id and version the controller reports,
// and checks the download against it; this file fetches, shows and hands a checked image to
// the page's usual update, the same as a file the user chose.
import { DownloadError, fetchBounded } from './firmware_download.js';
import { fill } from './page_texts.js';

// The offer's line and button for each step the core names (ombrix_manifest_offer).
const STEP_LABELS = {
  newer: { state: 'offerNewer', button: 'install' },
  same: { state: 'offerUpToDate', button: 'reinstall' },
  older: { state: 'offerOlder', button: 'installOlder' },
};

export class ManifestOffer {
  // elements: the offer section's elements; install(file): runs the usual update with it;
  // done(): the install has ended (the page looks at the controller again).
  constructor(core, labels, elements, install, done) {
    this.core = core;
    this.labels = labels;
    this.elements = elements;
    this.limits = core.constants().manifest;
    this.install = install;
    this.done = done;
    this.url = null;      // the manifest's, once it has been read
    this.offered = null;  // the entry on the button
    this.busy = false;
    elements.install.addEventListener('click', () => this.installOffered());
  }

  // Fetches and reads the manifest at `url` (null: on another origin). False when it cannot
  // be used; the section then says why.
  async load(url) {
    this.elements.section.hidden = false;
    if (!url) return this.fail(this.labels.manifestOtherOrigin);
    let text;
    try {
      const bytes = await fetchBounded(url, { maxBytes: this.limits.maxManifestBytes, timeoutMs: this.limits.manifestTimeoutMs });
      text = new TextDecoder().decode(bytes);
    } catch (error) {
      return this.fail(fill(this.labels.manifestUnusable, { why: this.why(error, this.limits.manifestTimeoutMs) }));
    }
    const read = this.core.readManifest(text);
    if (!read.ok) return this.fail(fill(this.labels.manifestUnusable, { why: read.error }));
    this.url = url;
    return true;
  }

  // Offers the newest entry for the connected controller (connected: a supported controller
  // is there), or says why there is none.
  async refresh(connected, updating) {
    if (!this.url || this.busy || updating) return;
    const { state, details, install } = this.elements;
    // The controller is asked first: the button the page shows stays until the answer changes it.
    const identity = connected ? await this.core.controllerIdentity() : null;
    details.hidden = true;
    install.hidden = true;
    this.offered = null;
    if (!connected) {
      state.textContent = '';
      return;
    }
    if (!identity?.found) {
      state.textContent = '';
      return;
    }
    if (!identity.answered) {
      state.textContent = this.labels.offerNoAnswer;
      return;
    }
    const offer = this.core.manifestOffer(identity.productId, identity.version);
    if (!offer.found) {
      state.textContent = fill(this.labels.offerNone, { productId: identity.productId.toString(16).padStart(4, '0') });
      return;
    }
    const version = offer.version;
    this.offered = { ...offer, url: new URL(offer.file, this.url) };
    const { state: said, button } = STEP_LABELS[offer.step];
    state.textContent = fill(this.labels[said], { version, now: offer.now });
    install.textContent = fill(this.labels[button], { version });
    install.hidden = false;
    install.disabled = false;
    this.elements.now.textContent = offer.now;
    this.elements.notes.textContent = offer.notes;
    this.elements.label.notes.hidden = !offer.notes;
    this.elements.notes.hidden = !offer.notes;
    this.elements.size.textContent = offer.size === null ? this.labels.sizeUnknown : fill(this.labels.bytes, { count: offer.size });
    details.hidden = false;
  }

  async installOffered() {
    const offered = this.offered;
    if (!offered || this.busy) return;
    const { install, progress, figures, problem } = this.elements;
    this.busy = true;
    install.disabled = true;
    problem.hidden = true;
    progress.hidden = false;
    progress.value = 0;
    figures.hidden = false;
    const file = offered.file.split('/').pop();
    try {
      let bytes;
      try {
        bytes = await fetchBounded(offered.url, {
          maxBytes: offered.size ?? this.limits.maxImageBytes,
          timeoutMs: this.limits.imageTimeoutMs,
          onProgress: (received, total) => {
            progress.value = total ? Math.floor((100 * received) / total) : 0;
            figures.textContent = fill(total ? this.labels.downloading : this.labels.downloadingNoTotal,
              { file, received, total });
          },
        });
      } catch (error) {
        return this.refuse(file, this.why(error, this.limits.imageTimeoutMs));
      }
      const check = this.core.checkDownload(bytes, offered.entry);
      if (check.match !== 'matches') return this.refuse(file, check.why);
      progress.value = 100;
      await this.install(new File([bytes], file));
    } finally {
      this.busy = false;
      install.disabled = false;
      this.done();
    }
  }

  refuse(file, why) {
    this.elements.problem.textContent = fill(this.labels.downloadRefused, { file, why });
    this.elements.problem.hidden = false;
    this.elements.progress.hidden = true;
    this.elements.figures.hidden = true;
  }

  fail(text) {
    this.elements.problem.textContent = text;
    this.elements.problem.hidden = false;
    return false;
  }

  why(error, timeoutMs) {
    const reason = error instanceof DownloadError ? error.reason : 'network';
    return fill(this.labels.why[reason], {
      seconds: Math.round(timeoutMs / 1000),
      bytes: this.offered?.size ?? this.limits.maxImageBytes,
      status: error?.status,
    });
  }
}
