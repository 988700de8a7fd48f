// The JavaScript half of the progress port: the bar, its figures (percent, blocks, bytes per
// second, time left) and what a screen reader hears (every tenth percent and the end).
import { fill } from './page_texts.js';

export class ProgressView {
  constructor(elements, labels) {
    this.bar = elements.bar;
    this.figures = elements.figures;
    this.announce = elements.announce;
    this.labels = labels;
    this.started = 0;
    this.announced = -1;
  }

  // A new update: speeds are measured from here; the bar keeps what it showed, as the
  // dialog's does, until the first position comes.
  begin() {
    this.started = performance.now();
    this.announced = -1;
  }

  show({ position, bytesDone, imageSize, blocksDone, blocks }) {
    this.bar.value = position;
    const seconds = (performance.now() - this.started) / 1000;
    const figures = { percent: position, done: blocksDone, total: blocks };
    if (seconds > 0 && bytesDone > 0) {
      const perSecond = bytesDone / seconds;
      figures.rate = fill(this.labels.rate, { value: (perSecond / 1000).toFixed(1) });
      figures.left = fill(this.labels.seconds, { value: Math.ceil((imageSize - bytesDone) / perSecond) });
      this.figures.textContent = fill(this.labels.figures, figures);
    } else {
      this.figures.textContent = fill(this.labels.figuresStart, figures);
    }
    const tenth = Math.floor(position / 10);
    if (tenth !== this.announced) {
      this.announced = tenth;
      this.announce.textContent = `${this.labels.progressLabel} ${position} %`;
    }
  }
}
