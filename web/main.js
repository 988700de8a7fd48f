// The page: choose an image and see its header, connect the controller, run the dialog's
// update through the core. What is said to the user about the update (the pre-flight's
// refusals and question, every error, the result) comes from the core; this file shows it.
import { Core } from './core.js';
import { ImageFiles } from './image_files.js';
import { manifestUrl } from './firmware_download.js';
import { ManifestOffer } from './manifest_offer.js';
import { MessageBox } from './message_box.js';
import { OneController } from './one_controller.js';
import { fill, pageTexts } from './page_texts.js';
import { ProgressView } from './progress_view.js';
import { WebHidBackend } from './webhid_backend.js';

// A controller that the browser has not handed back by this probe of the reconnection poll
// (2 s after the restart) may not be handed back at all: the page asks the user to connect it
// once more, while the core goes on probing within its bound.
const RECONNECT_ADVICE_PROBE = 4;

const $ = (id) => document.getElementById(id);
const simulate = new URLSearchParams(location.search).has('simulate');
// image: the chosen file ({ name, file, offered (the firmware list's download), description,
// fit: what the update would refuse it for }); lastBox: the text of the run's latest box;
// refusal: that text when the run's pre-flight refused, kept on the page; now: the controller's
// version after the last update ({ version, before }).
const state = {
  image: null, controllerReady: false, updating: false, back: false, phase: '', lastBox: null, refusal: null, now: null,
};
let core;
let oneController = null;
let labels;
let messageBox;
let progressView;
let offer = null;  // ?manifest=: the newest firmware for the controller on one button

// The JavaScript halves of the core's ports (src/web/page_ports.h, src/platform/web/).
const page = {
  hid: null,
  images: null,
  messageBox: (text, caption, okCancel) => {
    state.lastBox = text;
    return messageBox.show(finalText(text), caption, okCancel);
  },
  progress: (figures) => progressView.show(figures),
  step: (step) => {
    state.phase = step.phase;
    progressView.showStep(step);
    const waiting = step.phase === 'waiting';
    if (page.hid && waiting && step.probe >= RECONNECT_ADVICE_PROBE && !state.back) showAdvice(labels.reconnect);
    if (!waiting) showAdvice(null);
  },
  noAnswer: (attempt, tries) => progressView.showNoAnswer(attempt, tries),
  commandFailed: (failure) => progressView.showCommandFailed(failure),
  enableUpdate: (enabled) => { state.controllerReady = enabled; },
};

// The update's last box tells its result; with a second controller beside the first it cannot
// be trusted, whatever the core found.
function finalText(text) {
  return state.updating && state.phase === 'done' && oneController?.secondSeen ? labels.secondController : text;
}

function showNotice(text) {
  $('notice').textContent = text;
  $('notice').hidden = false;
  document.documentElement.dataset.state = 'notice';
}

function refresh() {
  const fits = state.image?.fit?.problem === 'none';
  $('update').disabled = !(state.controllerReady && fits && !state.updating);
  $('image-input').disabled = state.updating;
  $('sample-image').disabled = state.updating;
  // One update at a time, whichever button starts it.
  if (offer) $('offer-install').disabled = state.updating || offer.busy;
  // One primary button: the firmware list's install while it is offered, unless a file of the
  // user's own is chosen.
  const offered = Boolean(offer) && !$('offer-install').hidden && !(state.image && !state.image.offered);
  $('offer-install').classList.toggle('primary', offered);
  $('update').classList.toggle('primary', !offered);
  showReason();
}

// Why the update button is off for the chosen file, or why the last update did not start; the
// reason stays until the file, the controller or the next update changes it.
function showReason() {
  const problem = state.image?.fit?.problem;
  let reason = state.refusal ? fill(labels.refusalKept, { text: state.refusal.trim() }) : null;
  if (problem && problem !== 'none' && labels.imageProblems[problem]) {
    const { description, fit } = state.image;
    const why = fill(labels.imageProblems[problem], {
      header: description?.headerSize, largest: description?.largest, needed: description?.neededSize,
      size: description?.fileSize, image: fit.imageProductId, controller: fit.controllerProductId,
    });
    reason = fill(labels.updateOff, { update: $('update').textContent, why });
  }
  $('update-reason').textContent = reason ?? '';
  $('update-reason').hidden = !reason;
}

// Asks the core what the update would refuse the chosen file for: its own problem, or, with a
// controller connected, another product's image.
async function checkChosen() {
  if (!state.image || state.updating) return refresh();
  const own = state.image.description?.problem ?? 'not-opened';
  const fit = own === 'none' && state.controllerReady ? await core.chosenFit() : { problem: own };
  if (state.image) state.image.fit = fit ?? { problem: own };
  refresh();
}

function showAdvice(text) {
  $('controller-advice').textContent = text ?? '';
  $('controller-advice').hidden = !text;
}

// Windows refuses an interface another program holds; elsewhere a refusal is the system's
// permission on the device.
function onWindows() {
  return /^Win/.test(navigator.userAgentData?.platform ?? navigator.platform ?? '');
}

// `refused`: the last detection found boot loader interfaces the browser could not open.
function showController(refused = false) {
  if (!state.controllerReady) state.now = null;
  const now = state.now && fill(state.now.before ? labels.controllerNowFrom : labels.controllerNow, state.now);
  $('controller-state').textContent = state.controllerReady ? now || labels.controllerReady : `${labels.controllerMissing}\n${core.bootModeAdvice()}`;
  const advice = onWindows() ? labels.controllerHeld : labels.controllerDenied;
  if (!state.updating) showAdvice(!state.controllerReady && refused ? advice : null);
  refresh();
  offer?.refresh(state.controllerReady, state.updating).then(refresh);
}

async function detect() {
  if (state.updating) return;
  const unopened = await core.detect();
  showController(unopened > 0);
  await checkChosen();
}

function showImage(file, description) {
  const problems = {
    unreadable: labels.imageUnreadable,
    short: fill(labels.imageShort, { header: description?.headerSize }),
    'too-large': fill(labels.imageTooLarge, { largest: description?.largest }),
  };
  const problem = problems[description?.read ?? 'unreadable'] ?? null;
  $('image-file-size').textContent = description ? fill(labels.bytes, { count: description.fileSize }) : '';
  $('image-problem').textContent = problem ?? '';
  $('image-problem').hidden = !problem;
  $('image-details').hidden = Boolean(problem);
  if (problem) return;
  $('image-file').textContent = file.name;
  $('image-version').textContent = description.version;
  $('image-beta').textContent = description.beta === 0 ? labels.betaNone : String(description.beta);
  $('image-size').textContent = fill(labels.bytes, { count: description.imageSize });
  $('image-product').textContent = description.productId;
  $('image-complete').textContent = fill(description.complete ? labels.complete : labels.incomplete,
    { needed: description.neededSize, size: description.fileSize });
}

// offered: the file is the firmware list's download.
async function chooseImage(file, offered = false) {
  if (!file || state.updating) return;
  const name = page.images.choose(file);
  state.refusal = null;
  $('result').hidden = true;
  await describe({ name, file, offered });
}

// Reads the chosen file's header anew and shows it. A file the update would refuse (not read,
// cut short, not an image, another product's) stays chosen, its update button off and the
// reason beside it.
async function describe(image) {
  const description = await core.describeImage(image.name);
  showImage(image.file, description);
  state.image = { ...image, description, fit: null };
  await checkChosen();
}

async function connect() {
  if (page.hid) {
    try {
      await page.hid.request();
    } catch {
      // The chooser was closed or refused: detection tells what there is.
    }
  }
  showAdvice(null);
  state.refusal = null;
  await detect();
}

// The result, and on a Chinese page what the product's English result means beside it.
// `words`: the core's plain words of a failure (what happened, the state, the next step).
function showResult(text, meaning = '', words = '') {
  const result = meaning ? `${labels.resultLabel}${text.trim()}（${meaning}）` : `${labels.resultLabel} ${text}`;
  $('result').textContent = words ? `${result}${result.endsWith('\n') ? '' : '\n'}${words}` : result;
  $('result').hidden = false;
}

// The trace of the run just ended, offered as a file: at once after a run that did not succeed,
// quietly after a success or a question the user declined. Made on the machine, sent nowhere.
function offerReport(end) {
  const declined = !end.outcome && ['cancelled', 'nothing-chosen'].includes(end.preflight);
  const failed = end.outcome ? end.outcome !== 'success' || oneController?.secondSeen : !declined;
  $('report').className = failed ? 'failed' : 'on-request';
  $('save-report').textContent = failed ? labels.saveReport : labels.saveReportOnRequest;
  $('report').hidden = false;
}

// The link's own click downloads the trace: a file named by the moment it is saved.
function saveReport() {
  const link = $('save-report');
  if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([core.trace()], { type: 'application/x-ndjson' }));
  const now = new Date();
  const two = (value) => String(value).padStart(2, '0');
  link.download = `ombrix-report-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}-` +
    `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.jsonl`;
}

async function runUpdate() {
  if (!state.image || state.updating) return;
  Object.assign(state, { updating: true, back: false, phase: '', refusal: null, now: null, lastBox: null });
  refresh();
  $('result').hidden = true;
  $('report').hidden = true;
  let refusal = null;
  let unreadable = false;
  try {
    if (oneController && !(await oneController.begin())) {
      refusal = labels.severalControllers;
      return;
    }
    progressView.begin();
    const end = await core.update(state.image.name);
    if (end) offerReport(end);
    if (end?.outcome) showResult(...(oneController?.secondSeen ? [labels.secondController] : [core.resultText(), core.resultMeaning(), core.resultWords()]));
    // What the controller has now, as the update's report tells it.
    if (end?.toVersion && !oneController?.secondSeen) state.now = { version: end.toVersion, before: end.fromVersion };
    // A refusal's box closes; its reason stays on the page.
    if (end && !end.outcome && !['started', 'cancelled', 'nothing-chosen'].includes(end.preflight)) state.refusal = state.lastBox;
    // The core stops without a box when the file cannot be read, as the dialog does when it
    // cannot open it; the page reads its header again below and says why nothing happened.
    unreadable = end?.preflight === 'file-not-opened';
  } finally {
    oneController?.end();
    progressView.end();
    state.updating = false;
    showAdvice(null);
    showController();
    await (unreadable ? describe(state.image) : checkChosen());
    if (refusal) showAdvice(refusal);
    // The update button was disabled under the focus: give it to the next thing to do.
    if (document.activeElement === document.body) ($('update').disabled ? $('connect') : $('update')).focus();
  }
}

function controllerLeft(device) {
  oneController?.disconnected(device);
  if (!state.updating) detect();
}

function controllerArrived(device) {
  oneController?.connected(device);
  if (!state.updating) {
    detect();
    return;
  }
  state.back = true;
  showAdvice(null);
}

// The dialog's own texts, by the indices the core gives, then the page's labels.
function fillTexts() {
  const texts = core.constants().texts;
  const title = core.text(texts.title);
  document.title = title;
  $('title').textContent = title;
  // The page's own order of steps (the dialog's hint tells the dialog's).
  $('update').textContent = core.text(texts.updateButton);
  $('hint').textContent = fill(labels.instructions, { connect: labels.connect, update: $('update').textContent });
  const byId = {
    'image-heading': 'imageHeading', 'image-label': 'chooseImage', 'drop-hint': 'dropHint',
    'sample-image': 'sampleImage', 'label-file': 'labelFile', 'label-version': 'labelVersion',
    'label-beta': 'labelBeta', 'label-file-size': 'labelFileSize', 'label-size': 'labelImageSize', 'label-product': 'labelProduct',
    'label-complete': 'labelComplete', 'controller-heading': 'controllerHeading', connect: 'connect',
    'update-heading': 'updateHeading', 'progress-label': 'progressLabel',
    'offer-heading': 'offerHeading', 'label-now': 'labelNow', 'label-offer-size': 'labelFileSize', 'label-notes': 'labelNotes',
    'report-note': 'reportNote',
  };
  for (const [id, key] of Object.entries(byId)) $(id).textContent = labels[key];
}

// The offer's checked download goes the way of a chosen file: shown, then the usual update
// with its checks, confirmation and result.
async function installDownloaded(file) {
  await chooseImage(file, true);
  if (state.image?.fit?.problem === 'none') await runUpdate();
}

async function openOffer(url) {
  // The one-button install leads: the controller, then the offer, then a file of one's own.
  $('app').prepend($('controller-section'), $('offer'));
  $('hint').textContent = fill(labels.instructionsOffer,
    { connect: labels.connect, offer: labels.offerHeading, update: $('update').textContent });
  offer = new ManifestOffer(core, labels, {
    section: $('offer'), state: $('offer-state'), details: $('offer-details'), now: $('offer-now'),
    size: $('offer-size'), notes: $('offer-notes'), label: { notes: $('label-notes') }, install: $('offer-install'),
    progress: $('offer-progress'), figures: $('offer-figures'), problem: $('offer-problem'),
  }, installDownloaded, showController);
  await offer.load(url);
}

function wire() {
  $('image-input').addEventListener('change', (event) => chooseImage(event.target.files[0]));
  const zone = $('drop-zone');
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('dragging');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('dragging'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('dragging');
    chooseImage(event.dataTransfer.files[0]);
  });
  // A file dropped beside the zone must not make the browser leave the page for it.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());
  $('sample-image').addEventListener('click', () =>
    chooseImage(new File([core.sampleImage()], 'sample-2.31.dat')));
  $('connect').addEventListener('click', connect);
  $('update').addEventListener('click', runUpdate);
  $('save-report').addEventListener('click', saveReport);
  window.addEventListener('beforeunload', (event) => {
    if (!state.updating) return;
    event.preventDefault();
    event.returnValue = '';
  });
}

async function start() {
  try {
    core = await Core.load(page, () => showNotice(labels.programStopped));
  } catch {
    showNotice(`${pageTexts(false).loadFailed}\n${pageTexts(true).loadFailed}`);
    return;
  }
  const chinese = core.isChineseLanguage(navigator.language);
  core.openSession(chinese, simulate);
  page.images = new ImageFiles(core.constants().image.status);
  labels = pageTexts(chinese);
  document.documentElement.lang = chinese ? 'zh-CN' : 'en';
  fillTexts();
  if (!simulate) {
    if (!window.isSecureContext) return showNotice(labels.insecure);
    if (!navigator.hid) return showNotice(labels.noWebHid);
    page.hid = new WebHidBackend(navigator.hid, core.constants().hid,
      { onConnect: controllerArrived, onDisconnect: controllerLeft });
    oneController = new OneController(page.hid);
  } else {
    $('simulated').textContent = labels.simulated;
    $('simulated').hidden = false;
    $('sample-image').hidden = false;
  }
  messageBox = new MessageBox($('message-box'), labels);
  progressView = new ProgressView(
    {
      bar: $('progress'), figures: $('progress-figures'), step: $('progress-step'), note: $('exchange-note'),
      unplug: $('do-not-unplug'),
      commandNotes: $('command-notes'),
      announce: $('progress-announce'),
    },
    labels);
  wire();
  const asked = manifestUrl(location.search, location);
  if (asked !== undefined) await openOffer(asked);
  $('app').hidden = false;
  // As the dialog does at start-up; devices the browser kept permission for count too.
  await detect();
  document.documentElement.dataset.state = 'ready';
}

start();
