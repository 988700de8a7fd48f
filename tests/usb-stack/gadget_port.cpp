// The gadget's node and UDC (see gadget_port.h).
#include "gadget_port.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

namespace ombrix::usb_stack {
namespace {

// Drives one USB gadget through its configfs attributes and its hidg node. Plug writes the product
// id, binds the UDC and then retries the node until it opens; Poll and Send move reports over that
// descriptor, and Unplug closes it and unbinds. The descriptor doubles as the plugged state: while
// it is negative, Poll and Send give up at once.
constexpr std::chrono::seconds kNodeWait{10};

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

}  // namespace

GadgetPort::GadgetPort(std::string gadget, std::string udc, std::string node)
    : m_gadget(std::move(gadget)), m_udc(std::move(udc)), m_node(std::move(node)) {}

GadgetPort::~GadgetPort() {
  if (m_fd >= 0) ::close(m_fd);
}

bool GadgetPort::WriteAttribute(const std::string& name, const std::string& value, std::string& error) {
  std::ofstream file(m_gadget + "/" + name);
  file << value << '\n';
  // The stream buffers the value, so a refusal by the kernel may show only once close flushes it;
  // the check must come after.
  file.close();
  if (!file) {
    error = "cannot write " + value + " to " + m_gadget + "/" + name;
    return false;
  }
  return true;
}

bool GadgetPort::Plug(std::uint16_t productId, std::string& error) {
  // Already plugged: the product id passed in is not applied.
  if (m_fd >= 0) return true;
  if (!WriteAttribute("idProduct", Hex4(productId), error) || !WriteAttribute("UDC", m_udc, error)) return false;
  const auto deadline = std::chrono::steady_clock::now() + kNodeWait;
  while ((m_fd = ::open(m_node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "cannot open " + m_node + ": " + std::strerror(errno);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
  }
  return true;
}

bool GadgetPort::Unplug(std::string& error) {
  if (m_fd >= 0) ::close(m_fd);
  // Cleared before the unbind, so even a failed one leaves no stale descriptor for the destructor
  // to close again.
  m_fd = -1;
  return WriteAttribute("UDC", "", error);
}

std::optional<Report> GadgetPort::Poll(int timeoutMs, bool wantWrite, bool& writable, std::size_t& length) {
  writable = false;
  length = 0;
  if (m_fd < 0) return std::nullopt;
  pollfd entry{m_fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
  if (::poll(&entry, 1, timeoutMs) <= 0) return std::nullopt;
  // Set before the read, so room to send is told even when no report is returned.
  writable = (entry.revents & POLLOUT) != 0;
  if ((entry.revents & POLLIN) == 0) return std::nullopt;
  // Room for more than a report: a longer write of the host shows as such instead of as two.
  std::uint8_t buffer[2 * kReportSize];
  const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
  if (n <= 0) return std::nullopt;
  Report report{};
  length = static_cast<std::size_t>(n);
  // A 70-byte write gives a length of 70 but copies only what a report holds; after a short one
  // the rest stays zero.
  std::memcpy(report.data(), buffer, std::min(length, report.size()));
  return report;
}

bool GadgetPort::Send(const Report& report) {
  if (m_fd < 0) return false;
  // The node is non-blocking: without room this fails instead of waiting.
  const ssize_t n = ::write(m_fd, report.data(), report.size());
  return n == static_cast<ssize_t>(report.size());
}

}  // namespace ombrix::usb_stack
