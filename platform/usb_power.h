#pragma once
// USB power management of the programmer, seen through sysfs. Every USB device folder whose
// idVendor/idProduct read 16d0/0026 is one programmer instance; its power/control setting
// "auto" (the host may suspend it, which breaks the HID exchange) counts as the value 1 of
// "EnhancedPowerManagementEnabled", "on" as 0. The window clears the setting at start-up.
// The sysfs root is /sys/bus/usb/devices, or the folder named by FLASHET_SYSFS_USB_ROOT.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flashet {

// Where the udev rule installed with Flashet lies: it lets the user open the programmer and
// keeps its autosuspend off, so the start-up check finds nothing to do.
std::string InstalledUdevRulePath();

// What the user reads when the setting cannot be cleared for lack of rights. The advice is the
// installed udev rule: on Linux "restart as administrator" would mean a desktop program run
// as root.
std::string EnhancedPowerManagementError();

std::string UsbSysfsRoot();

// The programmer's device folders below `sysfs_root`, ordered by name; none when the root
// cannot be listed.
std::vector<std::string> ProgrammerUsbDevices(const std::string& sysfs_root);

// 1 for "auto", 0 for "on"; absent when power/control is missing or holds anything else.
std::optional<std::int32_t> ReadEnhancedPowerManagement(const std::string& device_folder);

// Writes "on" to power/control. Without write access: Error(EnhancedPowerManagementError());
// a device unplugged meanwhile is passed over; any other failure names the file and reason.
void DisableEnhancedPowerManagement(const std::string& device_folder);

// The start-up check: every programmer whose setting reads 1 gets 0, in order; the first
// failure throws and leaves the remaining devices untouched.
void ClearEnhancedPowerManagement(const std::string& sysfs_root = UsbSysfsRoot());

}  // namespace flashet
