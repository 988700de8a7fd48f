// The JavaScript half of the message port: the page's modal box. It holds the core until it
// is answered, as the dialog's boxes hold their thread. Escape answers Cancel in an OK/Cancel
// box and OK in an OK box; focus returns to where it was.
export class MessageBox {
  // labels: { ok, cancel, appName } in the page's language.
  constructor(dialog, labels) {
    this.dialog = dialog;
    this.caption = dialog.querySelector('#message-caption');
    this.text = dialog.querySelector('#message-text');
    this.ok = dialog.querySelector('#message-ok');
    this.cancel = dialog.querySelector('#message-cancel');
    this.ok.textContent = labels.ok;
    this.cancel.textContent = labels.cancel;
    this.appName = labels.appName;
    this.shown = 0;
  }

  // Resolves to true for OK, false for Cancel.
  show(text, caption, okCancel) {
    const returnFocus = document.activeElement;
    this.caption.textContent = caption ?? this.appName;
    this.text.textContent = text;
    this.cancel.hidden = !okCancel;
    this.dialog.returnValue = '';
    // Counts the boxes, so one that follows another at once can be told from it.
    this.shown += 1;
    this.dialog.dataset.shown = String(this.shown);
    return new Promise((resolve) => {
      this.dialog.addEventListener('close', () => {
        returnFocus?.focus?.();
        // Escape closes with no value: Cancel where there is one, else OK.
        resolve(!okCancel || this.dialog.returnValue === 'ok');
      }, { once: true });
      this.dialog.showModal();
      this.ok.focus();
    });
  }
}
