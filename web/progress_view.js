// The JavaScript half of the progress port: the bar, its figures (percent, blocks, and the
// speed and time left the core measures, as ombrix-update does: KiB per second of the bytes
// actually written, seconds left for the blocks still differing, each shown once known), the
// step the update is in, and what a screen reader hears (every tenth percent, each new step
// once, and a controller that does not answer), and the commands that failed during the update:
// one line for each kind, with how often and the latest, kept until the next update begins.
// After the programming pass the bar stops at no position (the controller is verified,
// restarted, waited for and asked its version, which a full bar would hide), and from the
// first block erased until the controller is back the page says not to unplug it.
// A note stays on the page this long after the try it tells of, so that it can be read.
const NOTE_MS = 4000;
import { fill } from './page_texts.js';

// The core's phase words (PhaseWord) of the steps after the programming pass; of those that
// change the controller (the warning not to unplug it shows from the first of them); and of
// those with the controller back, or nothing changed yet (the warning goes).
const AFTER_PROGRAMMING = new Set(['verifying', 'ending', 'restarting', 'waiting', 'checking-version']);
const DO_NOT_UNPLUG = new Set(['erasing', 'writing', 'ending', 'restarting']);
const UNPLUG_SAFE = new Set(['beginning', 'checking-version', 'done']);

export class ProgressView {
  constructor(elements, labels) {
    this.bar = elements.bar;
    this.figures = elements.figures;
    this.step = elements.step;
    this.unplug = elements.unplug;
    this.shown = null;  // the bar's position and figures, while the steps after programming hide them
    this.note = elements.note;
    this.noteTimer = 0;
    this.commandNotes = elements.commandNotes;
    this.failures = new Map();
    this.announce = elements.announce;
    this.labels = labels;
    this.announced = -1;
    this.phase = '';
  }

  // A new update: the bar keeps what it showed, as the dialog's does, until the first position
  // comes.
  begin() {
    this.announced = -1;
    this.phase = '';
    this.step.textContent = '';
    this.unplug.textContent = this.labels.doNotUnplug;
    this.unplug.hidden = true;
    this.shown = null;
    this.clearNote();
    this.failures.clear();
    this.commandNotes.replaceChildren();
    this.commandNotes.hidden = true;
  }

  clearNote() {
    clearTimeout(this.noteTimer);
    this.note.hidden = true;
  }

  // A step of the update as it begins (the core's phase words). The programming pass speaks
  // through its figures; the other steps get a line of their own.
  showStep({ phase, block, blocks, probe, probes }) {
    if (DO_NOT_UNPLUG.has(phase)) this.unplug.hidden = false;
    if (UNPLUG_SAFE.has(phase)) this.unplug.hidden = true;
    if (AFTER_PROGRAMMING.has(phase) && !this.shown) {
      this.shown = { value: this.bar.value, figures: this.figures.textContent };
      this.bar.removeAttribute('value');
      this.figures.textContent = fill(this.labels.programmed, { total: blocks });
    } else if (!AFTER_PROGRAMMING.has(phase)) {
      this.restore();
    }
    const label = this.labels.steps[phase];
    this.step.textContent = label ? fill(label, { block: block + 1, blocks, probe, probes }) : '';
    if (label && phase !== this.phase) this.announce.textContent = this.step.textContent;
    this.phase = phase;
  }

  // The update has ended, however it ended: the bar and figures the programming pass left.
  end() {
    this.restore();
    this.unplug.hidden = true;
  }

  restore() {
    if (!this.shown) return;
    this.bar.value = this.shown.value;
    this.figures.textContent = this.shown.figures;
    this.shown = null;
  }

  // The exchange asks again after a try that brought no answer.
  showNoAnswer(attempt, tries) {
    this.note.textContent = fill(this.labels.noAnswer, { attempt, tries });
    this.note.hidden = false;
    this.announce.textContent = this.note.textContent;
    clearTimeout(this.noteTimer);
    this.noteTimer = setTimeout(() => { this.note.hidden = true; }, NOTE_MS);
  }

  // A command failed (the core's word for it as kind, its text, and where): the kind's line
  // tells the latest and how many so far.
  showCommandFailed({ kind, text, address, attempt, attempts }) {
    let failure = this.failures.get(kind);
    if (!failure) {
      failure = { count: 0, line: document.createElement('li') };
      this.failures.set(kind, failure);
      this.commandNotes.append(failure.line);
    }
    failure.count += 1;
    const what = this.labels.commandFailed[kind];
    const hex = `0x${address.toString(16).padStart(8, '0')}`;
    const parts = [what ? `${text}: ${fill(what, { address: hex, attempt, attempts })}` : text];
    if (failure.count > 1) parts.push(fill(this.labels.noteTimes, { count: failure.count }));
    failure.line.textContent = parts.join(' · ');
    this.commandNotes.hidden = false;
    this.announce.textContent = failure.line.textContent;
  }

  // kibPerSecond and secondsLeft are null while the core does not know them.
  show({ position, blocksDone, blocks, kibPerSecond, secondsLeft }) {
    this.bar.value = position;
    const figures = [fill(this.labels.figures, { percent: position, done: blocksDone, total: blocks })];
    if (kibPerSecond !== null) figures.push(fill(this.labels.rate, { value: kibPerSecond.toFixed(1) }));
    if (secondsLeft !== null) figures.push(fill(this.labels.left, { value: secondsLeft }));
    this.figures.textContent = figures.join(' · ');
    const tenth = Math.floor(position / 10);
    if (tenth !== this.announced) {
      this.announced = tenth;
      this.announce.textContent = `${this.labels.progressLabel} ${position} %`;
    }
  }
}
