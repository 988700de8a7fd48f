// One controller at a time. WebHID tells the page nothing about where a controller is plugged
// in, so after the restart the core takes the first controller in boot mode that the browser
// lists: with two of them it may find the other one and report its version as the update's.
// So an update starts only while one controller in boot mode is connected to the page, and
// one that appears beside it during the update makes the result an error, never a success.
export class OneController {
  // hid: the page's WebHidBackend.
  constructor(hid) {
    this.hid = hid;
    this.present = null;  // during an update: the boot loader devices connected now
    this.second = false;
  }

  // Starts watching an update: false (and no watch) while more than one is connected.
  async begin() {
    const present = new Set(await this.hid.bootControllers());
    if (present.size > 1) return false;
    this.present = present;
    this.second = false;
    return true;
  }

  connected(device) {
    if (!this.present || !this.hid.isBootController(device)) return;
    this.present.add(device);
    // The updated controller comes back after its restart as a new device, once it has left.
    if (this.present.size > 1) this.second = true;
  }

  disconnected(device) {
    this.present?.delete(device);
  }

  // Has a second controller been connected beside the first since begin()?
  get secondSeen() {
    return this.second;
  }

  // Ends the watch; returns secondSeen.
  end() {
    const second = this.second;
    this.present = null;
    this.second = false;
    return second;
  }
}
