// The window layer's last error, one per thread: the severity in the high 16 bits and
// the error code in the low 16 bits, as the window system reports it.
#pragma once
#include <cstdint>

namespace pm {

constexpr uint16_t SEVERITY_NOERROR = 0, SEVERITY_WARNING = 4, SEVERITY_ERROR = 8,
                   SEVERITY_SEVERE = 12, SEVERITY_UNRECOVERABLE = 16;

constexpr uint32_t makeErrorId(uint16_t severity, uint16_t code) {
  return (static_cast<uint32_t>(severity) << 16) | code;
}
constexpr uint16_t errorSeverity(uint32_t error) { return static_cast<uint16_t>(error >> 16); }
constexpr uint16_t errorCode(uint32_t error) { return static_cast<uint16_t>(error & 0xFFFF); }

// The window system's codes that the layer reports.
constexpr uint16_t PMERR_INVALID_HWND = 0x1001;
constexpr uint16_t PMERR_PARAMETER_OUT_OF_RANGE = 0x1003;
constexpr uint16_t PMERR_CALL_FROM_WRONG_THREAD = 0x1009;
constexpr uint16_t PMERR_RESOURCE_NOT_FOUND = 0x100A;

// Records error as the calling thread's last error; a later error replaces it.
void setLastError(uint32_t error);
// The calling thread's last error (0 when none), which is cleared by asking.
uint32_t queryLastError();

}  // namespace pm
