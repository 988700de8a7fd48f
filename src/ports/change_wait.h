#pragma once
// How a wait for the system's word that devices came or went ended: one answer for udev's
// monitor, Windows' device notifications, the simulated bus and the CLI's waits above them.
namespace ombrix {

enum class ChangeWait {
  Changed,   // a device arrived or left (or changes were lost): look again
  TimedOut,  // nothing within the bound
  Failed,    // no way to learn of changes (the monitor is not open, or its socket failed)
};

}  // namespace ombrix
