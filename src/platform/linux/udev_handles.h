#pragma once
// Owning pointers for the libudev objects we use; each drops its reference when it goes.
// A libudev context is not safe to share between threads, so every operation that may run on
// the interface thread and on the worker at once makes a context of its own.
// Declared without <libudev.h>, so our public headers do not pull it in.
#include <memory>

struct udev;
struct udev_enumerate;
struct udev_device;
struct udev_monitor;

namespace ombrix::linux_platform {

struct UdevUnref {
  void operator()(udev* p) const;
  void operator()(udev_enumerate* p) const;
  void operator()(udev_device* p) const;
  void operator()(udev_monitor* p) const;
};

using UdevPtr = std::unique_ptr<udev, UdevUnref>;
using UdevEnumeratePtr = std::unique_ptr<udev_enumerate, UdevUnref>;
using UdevDevicePtr = std::unique_ptr<udev_device, UdevUnref>;
using UdevMonitorPtr = std::unique_ptr<udev_monitor, UdevUnref>;

}  // namespace ombrix::linux_platform
